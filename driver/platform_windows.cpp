// The Windows half of the platform layer.  A pass is started by CreateProcess from a command
// line quoted so that each argument arrives whole; names, arguments and the environment go
// through the wide calls as UTF-16 (utf8_names.h).  Every pass runs in the run's job, which
// holds everything it starts.  On Ctrl-C a console control handler ends the job's processes
// and removes the claimed files.
#include "platform.h"

#include "file_identity_windows.h"
#include "held_files.h"
#include "process_job_windows.h"
#include "messages.h"
#include "quote_argument.h"
#include "utf8_names.h"

#include <windows.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const size_t MAX_ENV_VALUE = 32766;  // UTF-16 units
const size_t MAX_COMMAND_LINE = 32767;  // UTF-16 units, the terminating null included
const DWORD UNTOUCHED_TIME = 1;  // a claimed file's write time, in 100 ns units of 1601
const DWORD STATUS_OF_CTRL_C = 0xC000013A;  // how a program ended by Ctrl-C exits
const DWORD JOB_POLL_MS = 5;  // the step of a wait for the job's last process
const DWORD NOTICE_MS = 1000;  // a wait this long for what a pass left is said

// What the console control handler reads.  It runs in a thread of its own, so these change
// only under `lock`.
CRITICAL_SECTION lock;
struct lock_setup {
    lock_setup() { InitializeCriticalSection(&lock); }
} lock_setup_once;
HANDLE running_child = nullptr;  // the program plat_run waits for
held_list held;  // claimed files still held
held_list held_written;  // files of plat_claim_written still held
// The watched final output (plat_watch_output), or null, and what the watch found.
char* watched_output = nullptr;
plat_watch_start watched;
DWORD claim_error = 0;  // why the last claim failed

// The run's job, made at the first pass; it holds every pass and is closed only when the driver
// ends.
process_job job;

// The system's reason for the last failed call, without its closing full stop and line end.
std::string last_error_text(DWORD error)
{
    wchar_t* text = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason = n ? to_utf8(text, n) : "error " + std::to_string(error);
    if (text) LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                               reason.back() == '.' || reason.back() == ' '))
        reason.pop_back();
    return reason;
}

// Waits until the job is empty: what an ended pass left running may still write its files.
// Nothing left, the usual case, costs one call.  With `program`, a long wait is said once.
void wait_for_job(const char* program = nullptr)
{
    ULONGLONG tell_at = 0;
    while (process_job_busy(job)) {
        if (program && tell_at == 0) tell_at = GetTickCount64() + NOTICE_MS;
        if (program && GetTickCount64() >= tell_at) {
            std::fprintf(stderr, MSG_WAITING_FOR_LEFT, program);
            program = nullptr;
        }
        Sleep(JOB_POLL_MS);
    }
}

// The interrupt's removal of one held name (held_remove_all).
void remove_held_name(const char* name)
{
    DeleteFileW(to_utf16(name).c_str());
}

void fill_stamp(const BY_HANDLE_FILE_INFORMATION& info, plat_file_stamp& stamp)
{
    stamp.id = file_id_of(info);
    stamp.size = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    stamp.modified = (static_cast<long long>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                     info.ftLastWriteTime.dwLowDateTime;
    stamp.changed = 0;
}

// The state of the file `path` leads to, and whether it is a regular file (no folder, no
// device).
bool followed_stamp(const char* path, plat_file_stamp& stamp, bool& regular)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!file_information(path, true, info)) return false;
    fill_stamp(info, stamp);
    regular = (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
    return true;
}

// Removes the watched output when it goes (platform.h): `failed` after a failed pass or at an
// interrupt.  Under `lock`.
void remove_watched_output(bool failed)
{
    plat_file_stamp now;
    bool regular = false;
    if (watched_output && followed_stamp(watched_output, now, regular) &&
        watched_output_goes(watched, regular, now, failed))
        remove_held_name(watched_output);
}

// Ends the job's processes, then removes the held files in the order held_files.h gives.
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
    remove_watched_output(true);
    held_remove_all(held, remove_held_name);
    held_remove_all(held_written, remove_held_name);
    restore_console_output();
    ExitProcess(STATUS_OF_CTRL_C);
    return TRUE;
}

// Makes `path` new and exclusively, under the handler's lock; `stamp`, when given, is its
// state then.
plat_claim make_new(const std::wstring& wide_path, plat_file_stamp* stamp)
{
    HANDLE h = CreateFileW(wide_path.c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        claim_error = GetLastError();
        // Whatever holds the name (a file, a folder, a link) belongs to someone else.
        return GetFileAttributesW(wide_path.c_str()) != INVALID_FILE_ATTRIBUTES ? CLAIM_TAKEN
                                                                                : CLAIM_FAILED;
    }
    // A fixed old write time that any write by a pass replaces, however soon it comes.
    if (stamp) {
        FILETIME untouched = {UNTOUCHED_TIME, 0};
        SetFileTime(h, nullptr, nullptr, &untouched);
        BY_HANDLE_FILE_INFORMATION info;
        if (GetFileInformationByHandle(h, &info)) fill_stamp(info, *stamp);
    }
    CloseHandle(h);
    return CLAIM_MADE;
}

}  // namespace

std::string plat_program_path(const char* argv0)
{
    std::vector<wchar_t> buf(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buf.data(), DWORD(buf.size()));
        if (n == 0) return argv0;
        if (n < buf.size()) return to_utf8(buf.data(), n);
        buf.resize(buf.size() * 2);
    }
}

bool plat_file_exists(const std::string& path)
{
    return GetFileAttributesW(to_utf16(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

int plat_run(const std::string& program, const std::vector<std::string>& args, bool search)
{
    std::wstring cmdline = to_utf16(quoted_command_line(args));
    std::vector<wchar_t> line(cmdline.begin(), cmdline.end());
    line.push_back(L'\0');

    // The child shares our standard streams: what we wrote so far must come first.
    std::fflush(stdout);
    std::fflush(stderr);

    STARTUPINFOW si;
    std::memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    std::memset(&pi, 0, sizeof pi);
    // A bare name goes to the system's own search, which the command line's first word drives.
    std::wstring program_name = to_utf16(program);
    const wchar_t* application = search ? nullptr : program_name.c_str();
    if (search) {
        std::wstring first = to_utf16(quote_argument(program));
        std::wstring rest =
            cmdline.substr(args.empty() ? 0 : to_utf16(quote_argument(args[0])).size());
        std::wstring searched = first + rest;
        line.assign(searched.begin(), searched.end());
        line.push_back(L'\0');
    }
    if (line.size() > MAX_COMMAND_LINE) return PLAT_TOO_LONG;
    EnterCriticalSection(&lock);
    const char* failed_call = !job.handle && !job.without ? make_process_job(job) : nullptr;
    if (failed_call) {
        DWORD error = GetLastError();
        LeaveCriticalSection(&lock);
        std::fprintf(stderr, MSG_CONTROL_FAILED, program.c_str(), failed_call,
                     last_error_text(error).c_str());
        return PLAT_SAID;
    }
    bool started = CreateProcessW(application, line.data(), nullptr, nullptr, TRUE,
                                  CREATE_SUSPENDED, nullptr, nullptr, &si, &pi) != 0;
    if (started) {
        // The pass is put in the job before its first instruction, so nothing it starts
        // escapes.  One that cannot be put there, or cannot be resumed, is ended at once.
        running_child = pi.hProcess;
        if (!put_in_process_job(job, pi.hProcess))
            failed_call = "AssignProcessToJobObject";
        else if (job_call_failed("ResumeThread", ResumeThread(pi.hThread) != DWORD(-1)))
            failed_call = "ResumeThread";
        if (failed_call) {
            DWORD error = GetLastError();
            TerminateProcess(pi.hProcess, 1);
            WaitForSingleObject(pi.hProcess, INFINITE);
            running_child = nullptr;
            std::fprintf(stderr, MSG_CONTROL_FAILED, program.c_str(), failed_call,
                         last_error_text(error).c_str());
        }
    }
    LeaveCriticalSection(&lock);
    if (!started) return PLAT_CANNOT_START;
    if (failed_call) {
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        return PLAT_SAID;
    }
    WaitForSingleObject(pi.hProcess, INFINITE);
    wait_for_job(program.c_str());
    EnterCriticalSection(&lock);
    running_child = nullptr;
    LeaveCriticalSection(&lock);
    DWORD code = 1;
    if (!GetExitCodeProcess(pi.hProcess, &code)) code = 1;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // A status is 32 bits wide (0xC0000005 for an exception, 0xFFFFFFFF for exit(-1)): it
    // stays a failed pass, never one that "could not be started".
    return code <= DWORD(INT_MAX) ? int(code) : INT_MAX;
}

void plat_catch_interrupts()
{
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

bool plat_get_env(const char* name, std::string& value)
{
    SetLastError(0);
    std::wstring wide_name = to_utf16(name);
    DWORD n = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (n == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
        value.clear();
        return true;
    }
    std::vector<wchar_t> buf(n);
    DWORD got = GetEnvironmentVariableW(wide_name.c_str(), buf.data(), n);
    value = to_utf8(buf.data(), got < n ? got : 0);
    return true;
}

bool plat_set_env(const char* name, const char* value)
{
    // A longer value is refused here, before the system sees it: some hosts crash on it
    // instead of failing.
    std::wstring wide_value = to_utf16(value);
    if (wide_value.size() > MAX_ENV_VALUE) return false;
    return SetEnvironmentVariableW(to_utf16(name).c_str(), wide_value.c_str()) != 0;
}

void plat_unset_env(const char* name)
{
    SetEnvironmentVariableW(to_utf16(name).c_str(), nullptr);
}

plat_claim plat_claim_file(const std::string& path, plat_file_stamp* stamp)
{
    char* copy = held_copy(path);
    std::wstring wide_path = to_utf16(path);
    EnterCriticalSection(&lock);
    plat_claim result = make_new(wide_path, stamp);
    if (result == CLAIM_MADE) held_add(held, copy);
    LeaveCriticalSection(&lock);
    if (result != CLAIM_MADE) delete[] copy;
    return result;
}

plat_claim plat_claim_written(const std::string& path, const std::string& text, bool& written)
{
    written = false;
    char* copy = held_copy(path);
    std::wstring wide_path = to_utf16(path);
    EnterCriticalSection(&lock);
    HANDLE h = CreateFileW(wide_path.c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    plat_claim result = CLAIM_MADE;
    if (h == INVALID_HANDLE_VALUE) {
        claim_error = GetLastError();
        // Whatever holds the name (a file, a folder, a link) belongs to someone else.
        result = GetFileAttributesW(wide_path.c_str()) != INVALID_FILE_ATTRIBUTES ? CLAIM_TAKEN
                                                                                 : CLAIM_FAILED;
    } else {
        held_add(held_written, copy);
    }
    LeaveCriticalSection(&lock);
    if (result != CLAIM_MADE) {
        delete[] copy;
        return result;
    }
    size_t done = 0;
    while (done < text.size()) {
        DWORD chunk = DWORD(text.size() - done < 0x10000000 ? text.size() - done : 0x10000000);
        DWORD n = 0;
        if (!WriteFile(h, text.data() + done, chunk, &n, nullptr) || n == 0) break;
        done += n;
    }
    written = CloseHandle(h) != 0 && done == text.size();
    if (!written) plat_release_written(path, "");
    return CLAIM_MADE;
}

bool plat_release_written(const std::string& path, const std::string& to)
{
    size_t k = held_place(held_written, path);
    std::wstring wide_path = to_utf16(path), wide_to = to_utf16(to);
    char* name = nullptr;
    EnterCriticalSection(&lock);
    bool done = to.empty() ? DeleteFileW(wide_path.c_str()) != 0
                           : MoveFileExW(wide_path.c_str(), wide_to.c_str(),
                                         MOVEFILE_REPLACE_EXISTING) != 0;
    if (done || to.empty()) name = held_drop(held_written, k);
    LeaveCriticalSection(&lock);
    delete[] name;
    return done;
}

bool plat_release_file(const std::string& path, bool remove)
{
    size_t k = held_place(held, path);
    std::wstring wide_path = to_utf16(path);
    EnterCriticalSection(&lock);
    char* name = held_drop(held, k);
    bool removed = remove && DeleteFileW(wide_path.c_str()) != 0;
    LeaveCriticalSection(&lock);
    delete[] name;
    return removed;
}

std::string plat_claim_error()
{
    return last_error_text(claim_error);
}

plat_claim plat_watch_output(const std::string& path, bool claim)
{
    plat_end_watch(false);
    char* copy = held_copy(path);
    std::wstring wide_path = to_utf16(path);
    plat_claim result = CLAIM_TAKEN;
    // A device (NUL, NUL.o, CON) is written as it is: never claimed, stamped or removed.
    if (is_device(path.c_str())) {
        delete[] copy;
        return result;
    }
    EnterCriticalSection(&lock);
    if (claim) result = make_new(wide_path, &watched.before);
    bool regular;
    watched.claimed = result == CLAIM_MADE;
    watched.existed = !watched.claimed && followed_stamp(path.c_str(), watched.before, regular);
    watched_output = copy;
    LeaveCriticalSection(&lock);
    return result;
}

void plat_end_watch(bool failed)
{
    EnterCriticalSection(&lock);
    char* name = watched_output;
    remove_watched_output(failed);
    watched_output = nullptr;
    LeaveCriticalSection(&lock);
    delete[] name;
}

bool plat_file_stamp_of(const std::string& path, plat_file_stamp& stamp)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!file_information(path.c_str(), false, info)) return false;
    fill_stamp(info, stamp);
    return true;
}

// A drive's root or a folder of it (C:\x, C:/x), a share or a name from the drive's root (\\x).
bool plat_is_absolute(const std::string& name)
{
    if (!name.empty() && plat_is_separator(name[0])) return true;
    return name.size() >= 3 && std::isalpha((unsigned char)name[0]) && name[1] == ':' &&
           plat_is_separator(name[2]);
}

std::string plat_join(const std::string& folder, const std::string& rest)
{
    bool literal = folder.size() >= 4 && folder.compare(0, 4, "\\\\?\\") == 0;
    if (!literal) return folder + rest;
    std::string joined = folder + rest;
    for (size_t k = folder.size(); k < joined.size(); k++)
        if (joined[k] == '/') joined[k] = '\\';
    return joined;
}

bool plat_is_separator(char c)
{
    return c == '/' || c == '\\';
}

unsigned long plat_process_id()
{
    return GetCurrentProcessId();
}
