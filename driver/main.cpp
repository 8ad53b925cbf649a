// vek: the compiler driver.
#include "driver.h"
#include "utf8_names.h"

#ifdef _WIN32
// Hands the command line to vek_main, on Windows through run_utf8_main.
int wmain(int argc, wchar_t** argv) { return run_utf8_main(argc, argv, vek_main); }
#else
int main(int argc, char** argv)
{
    return vek_main(argc, argv);
}
#endif
