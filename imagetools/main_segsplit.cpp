// segsplit: writes an executable's text and data as raw files and their sizes for assembler
// source.
#include "segsplit.h"
#include "utf8_names.h"

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) { return run_utf8_main(argc, argv, segsplit_main); }
#else
int main(int argc, char** argv) { return segsplit_main(argc, argv); }
#endif
