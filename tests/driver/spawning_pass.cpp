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
    const wchar_t* real = _wgetenv(L"FAKE_SPAWN");
    if (!real) return 2;
    for (const wchar_t* what : {L"SLEEP", L"PID", L"WAIT"})
        if (const wchar_t* v = _wgetenv((std::wstring(L"FAKE_SPAWN_") + what).c_str()))
            SetEnvironmentVariableW((std::wstring(L"FAKE_PASS_") + what).c_str(), v);
    // The arguments as they came: the command line after its first word.
    const wchar_t* tail = GetCommandLineW();
    bool quoted = false;
    for (; *tail && (quoted || (*tail != L' ' && *tail != L'\t')); tail++)
        if (*tail == L'"') quoted = !quoted;
    std::wstring line = std::wstring(L"real-cc1.exe") + tail;
    STARTUPINFOW si;
    std::memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    if (!CreateProcessW(real, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
        return 3;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return 0;
}
