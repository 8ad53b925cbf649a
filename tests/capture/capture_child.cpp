// The command the vek-capture tests run: writes each argument on a line of its own to standard
// output (nothing with "--silent") and "child error" to standard error, and exits with the
// status that follows "--status" (0 without one).  With "--wait FILE" (POSIX) it writes its
// process number and a newline to FILE once its output is out, then waits to be ended by a
// signal (30 seconds at most); "--hold FILE" does the same but ends, with its status, once
// FILE is removed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "utf8_names.h"

int child_main(int argc, char** argv)
{
    int status = 0;
    bool silent = false;
    const char* wait_file = nullptr;
    bool hold = false;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--silent") == 0) silent = true;
        if (std::strcmp(argv[i], "--status") == 0 && i + 1 < argc) status = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--wait") == 0 && i + 1 < argc) wait_file = argv[i + 1];
        if (std::strcmp(argv[i], "--hold") == 0 && i + 1 < argc) {
            wait_file = argv[i + 1];
            hold = true;
        }
    }
    for (int i = 1; i < argc && !silent; i++) std::printf("%s\n", argv[i]);
    std::fprintf(stderr, "child error\n");
#ifndef _WIN32
    if (wait_file) {
        std::fflush(stdout);
        if (std::FILE* f = std::fopen(wait_file, "w")) {
            std::fprintf(f, "%ld\n", static_cast<long>(getpid()));
            std::fclose(f);
        }
        for (int k = 0; k < 3000 && !(hold && access(wait_file, F_OK) != 0); k++) usleep(10000);
    }
#else
    (void)wait_file;
    (void)hold;
#endif
    return status;
}

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) { return run_utf8_main(argc, argv, child_main); }
#else
int main(int argc, char** argv) { return child_main(argc, argv); }
#endif
