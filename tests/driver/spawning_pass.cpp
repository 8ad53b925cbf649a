// A pass program for the Windows tests that does what a wrapper script does on POSIX: it starts
// the real pass, the program named by FAKE_SPAWN, under argument 0 "real-cc1.exe" with its own
// arguments, and ends at once with status 0, leaving the real pass running in the background.
// FAKE_SPAWN_SLEEP, FAKE_SPAWN_PID and FAKE_SPAWN_WAIT become the real pass's FAKE_PASS_SLEEP,
// FAKE_PASS_PID and FAKE_PASS_WAIT, so that it ends well after the wrapper, or never.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

int main()
{
    const char* real = std::getenv("FAKE_SPAWN");
    if (!real) return 2;
    for (const char* what : {"SLEEP", "PID", "WAIT"})
        if (const char* v = std::getenv((std::string("FAKE_SPAWN_") + what).c_str()))
            SetEnvironmentVariableA((std::string("FAKE_PASS_") + what).c_str(), v);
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
