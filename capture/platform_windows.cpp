// Windows half of vek-capture's platform layer: CreateProcess from a command line quoted so
// that every argument arrives whole, with the child's standard output handle set to a file or
// to a pipe; names and arguments go through the wide calls as UTF-16 (utf8_names.h).
#include "platform.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <windows.h>

#include "quote_argument.h"
#include "utf8_names.h"

namespace {

// Starts args with `out` as its standard output (and also as its standard error when
// `both`); returns the process handle, or nullptr when it cannot be started.
HANDLE start_onto(const std::vector<std::string>& args, HANDLE out, bool both)
{
    std::wstring cmdline = to_utf16(quoted_command_line(args));
    std::vector<wchar_t> line(cmdline.begin(), cmdline.end());
    line.push_back(L'\0');

    STARTUPINFOW si;
    std::memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out;
    si.hStdError = both ? out : GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi;
    std::memset(&pi, 0, sizeof pi);
    std::fflush(stdout);
    std::fflush(stderr);
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                        &pi))
        return nullptr;
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

int wait_for(HANDLE process)
{
    WaitForSingleObject(process, INFINITE);
    DWORD code = 1;
    if (!GetExitCodeProcess(process, &code)) code = 1;
    CloseHandle(process);
    // An exception's status (0xC0000005 and the like) stays a failure.
    return code <= DWORD(INT_MAX) ? int(code) : INT_MAX;
}

}  // namespace

int cap_run_into_file(const std::vector<std::string>& args, const std::string& path)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE file = CreateFileW(to_utf16(path).c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return CAP_CANNOT_WRITE;
    HANDLE process = start_onto(args, file, false);
    CloseHandle(file);
    return process ? wait_for(process) : CAP_CANNOT_START;
}

int cap_run_collecting(const std::vector<std::string>& args, std::string& text)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE read_end, write_end;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return CAP_CANNOT_START;
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    HANDLE process = start_onto(args, write_end, true);
    CloseHandle(write_end);
    if (process) {
        char buf[4096];
        DWORD got;
        while (ReadFile(read_end, buf, sizeof buf, &got, nullptr) && got > 0) text.append(buf, got);
    }
    CloseHandle(read_end);
    return process ? wait_for(process) : CAP_CANNOT_START;
}

std::string cap_find_program(const std::string& name)
{
    if (name.find_first_of("/\\:") != std::string::npos) return name;
    std::string file = name;
    size_t dot = file.rfind('.');
    if (dot == std::string::npos) file += ".exe";
    std::vector<wchar_t> buf(MAX_PATH);
    wchar_t* part;
    DWORD n = SearchPathW(nullptr, to_utf16(file).c_str(), nullptr, DWORD(buf.size()), buf.data(),
                          &part);
    return n > 0 && n < buf.size() ? to_utf8(buf.data(), n) : std::string();
}
