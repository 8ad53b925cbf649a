// A pass program for the Windows tests that does what a wrapper script does on POSIX: it starts
// the real pass, the program named by FAKE_SPAWN, under argument 0 "real-cc1.exe" with its own
// arguments, and ends at once with status 0, leaving the real pass running in the background.
// FAKE_SPAWN_SLEEP=<ms> becomes the real pass's FAKE_PASS_SLEEP, so that it ends well after the
// wrapper.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

int main()
{
    const char* real = std::getenv("FAKE_SPAWN");
    if (!real) return 2;
    if (const char* ms = std::getenv("FAKE_SPAWN_SLEEP")) SetEnvironmentVariableA("FAKE_PASS_SLEEP", ms);
    // The arguments as they came: the command line after its first word.
    const char* tail = GetCommandLineA();
    bool quoted = false;
    for (; *tail && (quoted || (*tail != ' ' && *tail != '\t')); tail++)
        if (*tail == '"') quoted = !quoted;
    std::string line = std::string("real-cc1.exe") + tail;
    STARTUPINFOA si;
    std::memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    if (!CreateProcessA(real, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
        return 3;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return 0;
}
