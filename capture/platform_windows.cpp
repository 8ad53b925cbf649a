// Windows half of vek-capture's platform layer: CreateProcess with each argument quoted whole
// and the child's standard output on a file or a pipe; names go through the wide calls
// (utf8_names.h).  The command runs in the helper's job, which holds its whole process tree.
// Ctrl-C ends the job and, once none of it is left, removes the file being made.
#include "platform.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include <windows.h>

#include "file_identity_windows.h"
#include "process_job_windows.h"
#include "quote_argument.h"
#include "utf8_names.h"

namespace {

const DWORD STATUS_OF_CTRL_C = 0xC000013A;  // a program ended by Ctrl-C

const DWORD JOB_POLL_MS = 5;  // the step of a wait for the job's last process

// What the console handler, which runs in a thread of its own, reads under `lock`.
CRITICAL_SECTION lock;
HANDLE running_child = nullptr;  // the command being waited for
std::string held_file;           // the file being made; empty when none

// The helper's job (process_job_windows.h), made at the first start: whatever the command
// starts (a wrapper's real program, a program left in the background) is in it too, as in a
// process group on POSIX.
process_job job;

// Waits until no process of the job is left.
void wait_for_job()
{
    while (process_job_busy(job)) Sleep(JOB_POLL_MS);
}

// The command gets the console event itself.  The helper ends the rest of its job and waits
// until none of it is left, so that nothing holds the file it then removes.
BOOL WINAPI on_console_event(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    EnterCriticalSection(&lock);
    if (job.handle) TerminateJobObject(job.handle, STATUS_OF_CTRL_C);
    if (running_child) {
        TerminateProcess(running_child, STATUS_OF_CTRL_C);
        WaitForSingleObject(running_child, INFINITE);
    }
    wait_for_job();
    if (!held_file.empty()) DeleteFileW(to_utf16(held_file).c_str());
    restore_console_output();
    ExitProcess(STATUS_OF_CTRL_C);
    return TRUE;
}

// Starts args with `out` as its standard output (and standard error when `both`); returns the
// process handle, or nullptr when it cannot be started or put in the job (it is then ended).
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
    EnterCriticalSection(&lock);
    bool started = (job.handle || job.without || !make_process_job(job)) &&
                   CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                                  nullptr, nullptr, &si, &pi);
    if (started && (!put_in_process_job(job, pi.hProcess) ||
                    job_call_failed("ResumeThread", ResumeThread(pi.hThread) != DWORD(-1)))) {
        TerminateProcess(pi.hProcess, 1);
        WaitForSingleObject(pi.hProcess, INFINITE);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        started = false;
    }
    if (started) running_child = pi.hProcess;
    LeaveCriticalSection(&lock);
    if (!started) return nullptr;
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

// Waits for the command and for all it left running in the job.
int wait_for(HANDLE process)
{
    WaitForSingleObject(process, INFINITE);
    wait_for_job();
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

bool cap_written_through(const std::string& path)
{
    if (is_device(path.c_str())) return true;
    DWORD attributes = GetFileAttributesW(to_utf16(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError() != ERROR_FILE_NOT_FOUND;
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0;
}

int cap_run_into_file(const std::vector<std::string>& args, const std::string& path,
                      bool make_new)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    std::wstring name = to_utf16(path);
    DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    HANDLE file;
    DWORD error;
    if (make_new) {
        // Created under the lock, so that the console handler knows every file made here.
        EnterCriticalSection(&lock);
        file = CreateFileW(name.c_str(), GENERIC_WRITE, share, &inherit, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        error = GetLastError();
        if (file != INVALID_HANDLE_VALUE) held_file = path;
        LeaveCriticalSection(&lock);
    } else {
        file = CreateFileW(name.c_str(), GENERIC_WRITE, share, &inherit, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        error = GetLastError();
    }
    if (file == INVALID_HANDLE_VALUE)
        return make_new && error == ERROR_FILE_EXISTS ? CAP_NAME_TAKEN : CAP_CANNOT_WRITE;
    HANDLE process = start_onto(args, file, false);
    CloseHandle(file);
    return process ? wait_for(process) : CAP_CANNOT_START;
}

bool cap_keep_file(const std::string& path, const std::string& name)
{
    EnterCriticalSection(&lock);
    bool kept = MoveFileExW(to_utf16(path).c_str(), to_utf16(name).c_str(),
                            MOVEFILE_REPLACE_EXISTING);
    held_file.clear();
    LeaveCriticalSection(&lock);
    return kept;
}

void cap_remove_file(const std::string& path)
{
    EnterCriticalSection(&lock);
    DeleteFileW(to_utf16(path).c_str());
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
    std::vector<wchar_t> buf(MAX_PATH);
    wchar_t* part;
    DWORD n = SearchPathW(nullptr, to_utf16(file).c_str(), nullptr, DWORD(buf.size()), buf.data(),
                          &part);
    return n > 0 && n < buf.size() ? to_utf8(buf.data(), n) : std::string();
}

std::vector<std::string> cap_folder_files(const std::string& dir, const char* prefix)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(to_utf16(dir + "\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        std::string name = to_utf8(found.cFileName);
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            name.compare(0, std::strlen(prefix), prefix) == 0)
            names.push_back(name);
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return names;
}
