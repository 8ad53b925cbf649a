// Windows half of what vek-capture --passes keeps between runs: file stamps from the file's
// attributes and its volume and index, the user's local application data folder, and a file
// written whole.  Names go through the wide calls (utf8_names.h).
#include "platform.h"

#include <cstdio>
#include <string>
#include <windows.h>

#include "utf8_names.h"

namespace {

// 100-nanosecond ticks since 1601 as nanoseconds since 1970.
long long ns_of(const FILETIME& t)
{
    unsigned long long ticks = (unsigned long long)t.dwHighDateTime << 32 | t.dwLowDateTime;
    // The constant is the number of ticks from 1601 to 1970: 116444736010000000 ticks leave
    // 10000000, and times 100 that is 1000000000 ns, one second after the epoch.
    return (long long)(ticks - 116444736000000000ULL) * 100;
}

// Makes the folder `dir` when it is missing; true when it is a folder.
bool make_folder(const std::string& dir)
{
    std::wstring wide = to_utf16(dir);
    // The result is not checked, since the call also fails for a folder that exists; the
    // attributes read next decide. Only the last level is made.
    CreateDirectoryW(wide.c_str(), nullptr);
    DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::string cap_file_stamp(const std::string& path, long long& changed_ns)
{
    changed_ns = 0;
    // The backup flag lets the call open a folder as well as a file.
    HANDLE h = CreateFileW(to_utf16(path).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "-";
    BY_HANDLE_FILE_INFORMATION info;
    bool got = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (!got) return "-";
    long long modified = ns_of(info.ftLastWriteTime), created = ns_of(info.ftCreationTime);
    changed_ns = modified > created ? modified : created;
    char text[128];
    // The low halves are padded to eight digits to keep the joined numbers distinct: high 1 and
    // low 2a give 10000002a. Unpadded, 1 and 23 would read the same as 12 and 3.
    std::snprintf(text, sizeof text, "%lx:%lx%08lx:%lx:%lx%08lx:%lld:%lld",
                  (unsigned long)info.dwVolumeSerialNumber, (unsigned long)info.nFileIndexHigh,
                  (unsigned long)info.nFileIndexLow, (unsigned long)info.dwFileAttributes,
                  (unsigned long)info.nFileSizeHigh, (unsigned long)info.nFileSizeLow, modified,
                  created);
    return text;
}

long long cap_now_ns()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return ns_of(now);
}

std::string cap_current_folder()
{
    // Without a buffer the call returns the size including the closing null, 5 for C:\w; the
    // second call returns the length without it, 4. If the folder's name got longer in between,
    // the number is not below the size and the result is empty.
    DWORD n = GetCurrentDirectoryW(0, nullptr);
    if (n == 0) return "";
    std::wstring dir(n, L'\0');
    n = GetCurrentDirectoryW(n, &dir[0]);
    return n > 0 && n < dir.size() ? to_utf8(dir.data(), n) : std::string();
}

// %LOCALAPPDATA%\vek-capture.
std::string cap_kept_folder()
{
    const wchar_t* base = _wgetenv(L"LOCALAPPDATA");
    if (!base || !base[0]) return "";
    std::string dir = to_utf8(base) + "\\vek-capture";
    return make_folder(dir) ? dir : "";
}

bool cap_write_whole(const std::string& path, const std::string& text)
{
    std::wstring made = to_utf16(path + ".new" + std::to_string((unsigned long)GetCurrentProcessId()));
    HANDLE h = CreateFileW(made.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // The count passed is 32 bits wide; comparing what was written with the full size makes a
    // longer text a failure, not a cut file.
    bool ok = WriteFile(h, text.data(), DWORD(text.size()), &written, nullptr) &&
              written == text.size();
    // The handle shares nothing, so it must be closed before the file can be renamed or deleted.
    ok = CloseHandle(h) && ok;
    if (ok && MoveFileExW(made.c_str(), to_utf16(path).c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    DeleteFileW(made.c_str());
    return false;
}
