// The command the vek-capture tests run: writes each argument on a line of its own to standard
// output (nothing with "--silent") and "child error" to standard error, and exits with the
// status that follows "--status" (0 without one).  With "--wait FILE" (POSIX) it writes its
// process number and a newline to FILE once its output is out, then waits to be ended by a
// signal (30 seconds at most); "--hold FILE" does the same but ends, with its status, once
// FILE is removed.  With "--late TEXT" (Windows) it starts a copy of itself that writes TEXT
// half a second later, and ends at once: the copy is what a wrapper leaves running.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#ifndef _WIN32
#include <unistd.h>
#else
#include <windows.h>
#endif

#include "utf8_names.h"

int child_main(int argc, char** argv)
{
#ifdef _WIN32
    if (argc == 3 && std::strcmp(argv[1], "--write-later") == 0) {
        Sleep(500);
        std::printf("%s\n", argv[2]);
        return 0;
    }
    for (int i = 1; i + 1 < argc; i++) {
        if (std::strcmp(argv[i], "--late") != 0) continue;
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring line = L"\"" + std::wstring(self) + L"\" --write-later " +
                            to_utf16(argv[i + 1]);
        STARTUPINFOW si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi = {};
        if (CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                           &pi)) {
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        }
    }
#endif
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
