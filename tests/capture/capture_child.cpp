// The command the vek-capture tests run: writes each argument on a line of its own to standard
// output and "child error" to standard error, and exits with the status that follows
// "--status" (0 without one).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "utf8_names.h"

int child_main(int argc, char** argv)
{
    int status = 0;
    for (int i = 1; i < argc; i++) {
        std::printf("%s\n", argv[i]);
        if (std::strcmp(argv[i], "--status") == 0 && i + 1 < argc) status = std::atoi(argv[i + 1]);
    }
    std::fprintf(stderr, "child error\n");
    return status;
}

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) { return run_utf8_main(argc, argv, child_main); }
#else
int main(int argc, char** argv) { return child_main(argc, argv); }
#endif
