// kenx: prints what object module files, archives of them and executables contain.
#include "kenx.h"

int main(int argc, char** argv) { return kenx_main(argc, argv); }
