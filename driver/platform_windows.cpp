// Windows half of the platform layer: programs are started with CreateProcess from a command
// line quoted so that every argument arrives as one argument, and names, arguments and the
// environment go through the wide calls as UTF-16 (utf8_names.h); the environment is the
// process's own, so a variable set here is seen by the programs started after it.  Every pass
// runs in the run's job, which holds the pass's whole process tree.  A console control handler
// ends the job's processes and removes the claimed files on Ctrl-C.
#include "platform.h"

#include "file_identity_windows.h"
#include "held_files.h"
#include "quote_argument.h"
#include "utf8_names.h"

#include <windows.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

const size_t MAX_ENV_VALUE = 32766;  // UTF-16 units
const size_t MAX_COMMAND_LINE = 32767;  // UTF-16 units, the terminating null included
const DWORD UNTOUCHED_TIME = 1;  // a claimed file's write time, in 100 ns units of 1601
const DWORD STATUS_OF_CTRL_C = 0xC000013A;  // how a program ended by Ctrl-C exits
const DWORD JOB_POLL_MS = 5;  // the step of a wait for the job's last process

// What the console control handler reads, which runs in a thread of its own: changed only
// under `lock`.
CRITICAL_SECTION lock;
struct lock_setup {
    lock_setup() { InitializeCriticalSection(&lock); }
} lock_setup_once;
HANDLE running_child = nullptr;  // the program plat_run waits for
held_list held;  // claimed files still held
char* held_output = nullptr;        // the claimed final output (plat_claim_output), or null
plat_file_stamp held_output_stamp;  // its state as made

// The run's job: every pass is put in it before it runs, so whatever a pass starts is in it
// too (unless it leaves on purpose, which the job allows).  It is closed only when the driver
// ends, and its processes end with it.  Null where the host could not make one: the passes
// then run as before, on their own.
HANDLE job = nullptr;

void make_job()
{
    job = CreateJobObjectW(nullptr, nullptr);
    if (!job) return;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
    std::memset(&limits, 0, sizeof limits);
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_BREAKAWAY_OK;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
}

// Waits until no process of the job is left: after a pass has ended, what it left running
// may still write its files.  Nothing left, the usual case, costs one call.
void wait_for_job()
{
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info;
    while (job &&
           QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info,
                                     sizeof info, nullptr) &&
           info.ActiveProcesses > 0)
        Sleep(JOB_POLL_MS);
}

// The interrupt's removal of one held name (held_remove_all).
void remove_held_name(const char* name)
{
    DeleteFileW(to_utf16(name).c_str());
}

// Ends the job's processes, then removes the held files in the order held_files.h gives.
BOOL WINAPI on_console_event(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    EnterCriticalSection(&lock);
    if (job) TerminateJobObject(job, STATUS_OF_CTRL_C);
    if (running_child) {
        TerminateProcess(running_child, STATUS_OF_CTRL_C);
        WaitForSingleObject(running_child, INFINITE);
    }
    wait_for_job();
    // The claimed output goes only while no one has written it.
    if (held_output && plat_file_untouched(held_output, held_output_stamp))
        remove_held_name(held_output);
    held_remove_all(held, remove_held_name);
    restore_console_output();
    ExitProcess(STATUS_OF_CTRL_C);
    return TRUE;
}

void fill_stamp(const BY_HANDLE_FILE_INFORMATION& info, plat_file_stamp& stamp)
{
    stamp.id = file_id_of(info);
    stamp.size = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    stamp.modified = (static_cast<long long>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                     info.ftLastWriteTime.dwLowDateTime;
    stamp.changed = 0;
}

// Makes `path` new and exclusively, under the handler's lock; `stamp`, when given, is its
// state then.
plat_claim make_new(const std::wstring& wide_path, plat_file_stamp* stamp)
{
    HANDLE h = CreateFileW(wide_path.c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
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
    bool started = CreateProcessW(application, line.data(), nullptr, nullptr, TRUE,
                                  CREATE_SUSPENDED, nullptr, nullptr, &si, &pi) != 0;
    if (started) {
        // In the job before its first instruction, so nothing it starts escapes it.
        running_child = pi.hProcess;
        if (job) AssignProcessToJobObject(job, pi.hProcess);
        ResumeThread(pi.hThread);
    }
    LeaveCriticalSection(&lock);
    if (!started) return PLAT_CANNOT_START;
    WaitForSingleObject(pi.hProcess, INFINITE);
    wait_for_job();
    EnterCriticalSection(&lock);
    running_child = nullptr;
    LeaveCriticalSection(&lock);
    DWORD code = 1;
    if (!GetExitCodeProcess(pi.hProcess, &code)) code = 1;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // A status is 32 bits wide (a program ended by an exception has 0xC0000005 and the
    // like, exit(-1) gives 0xFFFFFFFF): it must stay a failed run, never read as "could not
    // be started".
    return code <= DWORD(INT_MAX) ? int(code) : INT_MAX;
}

void plat_catch_interrupts()
{
    make_job();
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
    // One variable holds at most 32766 characters (UTF-16 units) here; a longer value is
    // refused before the system sees it (some hosts crash on it instead of failing), so such a
    // hand-over counts as a program that cannot be started.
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

bool plat_release_renamed(const std::string& path, const std::string& to)
{
    size_t k = held_place(held, path);
    std::wstring wide_path = to_utf16(path), wide_to = to_utf16(to);
    char* name = nullptr;
    EnterCriticalSection(&lock);
    bool renamed =
        MoveFileExW(wide_path.c_str(), wide_to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    if (renamed) name = held_drop(held, k);
    LeaveCriticalSection(&lock);
    delete[] name;
    return renamed;
}

plat_claim plat_claim_output(const std::string& path, plat_file_stamp& stamp)
{
    plat_release_output(false);
    char* copy = held_copy(path);
    std::wstring wide_path = to_utf16(path);
    EnterCriticalSection(&lock);
    plat_claim result = make_new(wide_path, &stamp);
    if (result == CLAIM_MADE) {
        held_output_stamp = stamp;
        held_output = copy;
    }
    LeaveCriticalSection(&lock);
    if (result != CLAIM_MADE) delete[] copy;
    return result;
}

void plat_release_output(bool remove)
{
    EnterCriticalSection(&lock);
    char* name = held_output;
    held_output = nullptr;
    if (name && remove) remove_held_name(name);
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

std::string plat_name_key(const std::string& name)
{
    std::string key = name;
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return key;
}


// A drive's root or a folder of it (C:\x, C:/x), a share or a name from the drive's root (\\x).
bool plat_is_absolute(const std::string& name)
{
    if (!name.empty() && plat_is_separator(name[0])) return true;
    return name.size() >= 3 && std::isalpha((unsigned char)name[0]) && name[1] == ':' &&
           plat_is_separator(name[2]);
}

bool plat_is_separator(char c)
{
    return c == '/' || c == '\\';
}

unsigned long plat_process_id()
{
    return GetCurrentProcessId();
}
