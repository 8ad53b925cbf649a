// romweld: lays a boot executable and up to nine more into one flat memory image.
#include "romweld.h"

int main(int argc, char** argv) { return romweld_main(argc, argv); }
