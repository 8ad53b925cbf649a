// Windows half of vek-capture's platform layer: CreateProcess from a command line quoted so
// that every argument arrives whole, with the child's standard output handle set to a file or
// to a pipe; Ctrl-C ends the command and removes the file being made.
#include "platform.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <windows.h>

#include "quote_argument.h"

namespace {

const DWORD STATUS_OF_CTRL_C = 0xC000013A;  // a program ended by Ctrl-C

// What the console handler, which runs in a thread of its own, reads under `lock`.
CRITICAL_SECTION lock;
HANDLE running_child = nullptr;  // the command being waited for
std::string held_file;           // the file being made; empty when none

// The command gets the event itself; the helper waits for it, then removes the file.
BOOL WINAPI on_console_event(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    EnterCriticalSection(&lock);
    if (running_child) {
        TerminateProcess(running_child, STATUS_OF_CTRL_C);
        WaitForSingleObject(running_child, INFINITE);
    }
    if (!held_file.empty()) DeleteFileA(held_file.c_str());
    ExitProcess(STATUS_OF_CTRL_C);
    return TRUE;
}

// Starts args with `out` as its standard output (and also as its standard error when
// `both`); returns the process handle, or nullptr when it cannot be started.
HANDLE start_onto(const std::vector<std::string>& args, HANDLE out, bool both)
{
    std::string cmdline = quoted_command_line(args);
    std::vector<char> line(cmdline.begin(), cmdline.end());
    line.push_back('\0');

    STARTUPINFOA si;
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
    EnterCriticalSection(&lock);
    bool started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  nullptr, &si, &pi);
    if (started) running_child = pi.hProcess;
    LeaveCriticalSection(&lock);
    if (!started) return nullptr;
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

int wait_for(HANDLE process)
{
    WaitForSingleObject(process, INFINITE);
    DWORD code = 1;
    if (!GetExitCodeProcess(process, &code)) code = 1;
    EnterCriticalSection(&lock);
    running_child = nullptr;
    LeaveCriticalSection(&lock);
    CloseHandle(process);
    // An exception's status (0xC0000005 and the like) stays a failure.
    return code <= DWORD(INT_MAX) ? int(code) : INT_MAX;
}

}  // namespace

void cap_catch_interrupts()
{
    InitializeCriticalSection(&lock);
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

cap_kind cap_kind_of(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? CAP_ABSENT : CAP_OTHER;
    return attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE) ? CAP_OTHER
                                                                            : CAP_REGULAR;
}

int cap_run_into_file(const std::vector<std::string>& args, const std::string& path,
                      bool make_new)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    EnterCriticalSection(&lock);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              &inherit, make_new ? CREATE_NEW : OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD error = GetLastError();
    if (file != INVALID_HANDLE_VALUE && make_new) held_file = path;
    LeaveCriticalSection(&lock);
    if (file == INVALID_HANDLE_VALUE)
        return error == ERROR_FILE_EXISTS ? CAP_NAME_TAKEN : CAP_CANNOT_WRITE;
    HANDLE process = start_onto(args, file, false);
    CloseHandle(file);
    return process ? wait_for(process) : CAP_CANNOT_START;
}

bool cap_keep_file(const std::string& path, const std::string& name)
{
    EnterCriticalSection(&lock);
    bool kept = path == name || MoveFileExA(path.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING);
    held_file.clear();
    LeaveCriticalSection(&lock);
    return kept;
}

void cap_remove_file(const std::string& path)
{
    EnterCriticalSection(&lock);
    DeleteFileA(path.c_str());
    held_file.clear();
    LeaveCriticalSection(&lock);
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
    std::vector<char> buf(MAX_PATH);
    char* part;
    DWORD n = SearchPathA(nullptr, file.c_str(), nullptr, DWORD(buf.size()), buf.data(), &part);
    return n > 0 && n < buf.size() ? std::string(buf.data(), n) : std::string();
}

std::vector<std::string> cap_folder_files(const std::string& dir, const char* prefix)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            std::strncmp(found.cFileName, prefix, std::strlen(prefix)) == 0)
            names.push_back(found.cFileName);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    return names;
}
