// Whole outputs on Windows: claimed with CREATE_NEW beside the target, renamed over it by
// MoveFileExW, and removed by a console control handler while they are held.  The claimed
// files are opened with FILE_SHARE_DELETE so that the handler can remove one that the program
// still writes.
#include "whole_output.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "file_identity.h"
#include "utf8_names.h"

namespace {

// Tries with other claimed names before a folder full of them counts as a failure.
constexpr int MAX_CLAIM_TRIES = 10000;

// The status of a program ended by Ctrl-C.
constexpr UINT STATUS_OF_CTRL_C = 0xC000013A;

// The claimed names the handler removes, in UTF-16, under the lock.
CRITICAL_SECTION lock;
bool lock_made = false;
std::wstring held[MAX_WHOLE_OUTPUTS];
int held_count = 0;

// A console control event (Ctrl-C, Ctrl-Break, the console closed) removes the claimed files
// and ends the program as the default handler would.
BOOL WINAPI on_console_event(DWORD)
{
    EnterCriticalSection(&lock);
    for (int i = 0; i < held_count; i++) DeleteFileW(held[i].c_str());
    restore_console_output();
    ExitProcess(STATUS_OF_CTRL_C);
    return TRUE;
}

bool is_separator(char c) { return c == '/' || c == '\\' || c == ':'; }


HANDLE open_existing(const std::wstring& name, DWORD access, DWORD share)
{
    return CreateFileW(name.c_str(), access, share, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

const DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Begins a change of the held names, under the lock; before the first name is held, the
// handler is put in place.
void begin_change()
{
    if (!lock_made) {
        InitializeCriticalSection(&lock);
        lock_made = true;
    }
    EnterCriticalSection(&lock);
    if (held_count == 0) SetConsoleCtrlHandler(on_console_event, TRUE);
}

// Ends the change; once no name is held, the handler goes.
void end_change()
{
    if (held_count == 0) SetConsoleCtrlHandler(on_console_event, FALSE);
    LeaveCriticalSection(&lock);
}

void unhold(const std::wstring& name)
{
    for (int i = 0; i < held_count; i++) {
        if (held[i] == name) {
            held[i] = held[held_count - 1];
            held_count--;
            return;
        }
    }
}

// Makes a new file beside `out.target` and holds its name.  Returns its handle, or
// INVALID_HANDLE_VALUE.
HANDLE claim(whole_output& out, const char* tool)
{
    const unsigned long pid = GetCurrentProcessId();
    const std::string stem = output_folder(out.target) + "." + tool + "-" + std::to_string(pid) + "-";
    for (int n = 0; n < MAX_CLAIM_TRIES; n++) {
        out.claimed = stem + std::to_string(n) + ".tmp";
        std::wstring wide = to_utf16(out.claimed);
        begin_change();
        HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE, SHARE_ALL, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) held[held_count++] = wide;
        end_change();
        if (h != INVALID_HANDLE_VALUE) return h;
        // Whatever holds the name (a file, a folder) belongs to someone else.
        if (GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES) break;
    }
    out.claimed.clear();
    return INVALID_HANDLE_VALUE;
}

}  // namespace

std::string output_folder(const std::string& name)
{
    size_t end = name.size();
    while (end > 0 && !is_separator(name[end - 1])) end--;
    return name.substr(0, end);
}

void resolve_output(const char* name, whole_output& out)
{
    out.name = name;
    out.target = name;
    out.in_place = false;
    out.claimed.clear();
    std::wstring wide = to_utf16(name);
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return;
    // A link: the file it leads to, by the name the system gives it.
    HANDLE h = open_existing(wide, 0, SHARE_ALL);
    if (h == INVALID_HANDLE_VALUE) {
        out.in_place = true;
        return;
    }
    wchar_t buffer[32768];
    DWORD n = GetFinalPathNameByHandleW(h, buffer, DWORD(sizeof buffer / sizeof buffer[0]),
                                        FILE_NAME_NORMALIZED);
    CloseHandle(h);
    if (n == 0 || n >= sizeof buffer / sizeof buffer[0])
        out.in_place = true;
    else
        out.target = to_utf8(buffer, n);
}

std::FILE* open_whole_output(whole_output& out, const char* mode, const char* tool)
{
    std::wstring target = to_utf16(out.target);
    bool exists = false;
    if (!out.in_place) {
        HANDLE h = open_existing(target, 0, SHARE_ALL);
        if (h != INVALID_HANDLE_VALUE) {
            exists = true;
            BY_HANDLE_FILE_INFORMATION info;
            // A device (NUL, CON, a pipe) or a folder is opened as it is.
            if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
                (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                out.in_place = true;
            CloseHandle(h);
        } else {
            DWORD error = GetLastError();
            if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
                out.in_place = true;  // opened as it is, it fails as opening it fails
        }
    }
    if (out.in_place) return open_file(out.name.c_str(), mode);

    // The test that opening the file for writing makes (read-only, held by another program).
    if (exists) {
        HANDLE h = open_existing(target, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
        if (h == INVALID_HANDLE_VALUE) return nullptr;
        CloseHandle(h);
    }
    HANDLE h = claim(out, tool);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    bool text = std::strchr(mode, 'b') == nullptr;
    int fd = _open_osfhandle(intptr_t(h), text ? _O_TEXT : _O_BINARY);
    std::FILE* f = fd >= 0 ? _fdopen(fd, mode) : nullptr;
    if (!f) {
        if (fd >= 0)
            _close(fd);
        else
            CloseHandle(h);
        drop_outputs(&out, 1);
    }
    return f;
}

bool put_claimed_in_place(whole_output& out)
{
    std::wstring wide = to_utf16(out.claimed);
    begin_change();
    bool renamed =
        MoveFileExW(wide.c_str(), to_utf16(out.target).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    if (renamed) unhold(wide);
    end_change();
    return renamed;
}

void remove_claimed(whole_output& out)
{
    std::wstring wide = to_utf16(out.claimed);
    begin_change();
    DeleteFileW(wide.c_str());
    unhold(wide);
    end_change();
}
