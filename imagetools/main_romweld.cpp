// romweld: lays a boot executable and up to nine more into one flat memory image.
#include "romweld.h"
#include "utf8_names.h"

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) { return run_utf8_main(argc, argv, romweld_main); }
#else
int main(int argc, char** argv) { return romweld_main(argc, argv); }
#endif
