// kenx: prints what object module files, archives of them and executables contain.
#include "kenx.h"
#include "utf8_names.h"

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) { return run_utf8_main(argc, argv, kenx_main); }
#else
int main(int argc, char** argv) { return kenx_main(argc, argv); }
#endif
