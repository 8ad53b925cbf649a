// The file identity test on Windows: volume serial number and file index, and names compared
// without regard to case.
#include "file_identity.h"
#include "file_identity_windows.h"
#include "utf8_names.h"

#include <windows.h>

#include <cctype>
#include <cstring>
#include <string>

bool file_information(const char* path, bool follow_links, BY_HANDLE_FILE_INFORMATION& info)
{
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    HANDLE h = CreateFileW(to_utf16(path).c_str(), 0,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool known = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    return known;
}

namespace {

// A DOS device name, compared without case: the part of the last component before its first
// '.' or ':', trailing blanks dropped.
bool is_dos_device_name(const char* path)
{
    const char* leaf = path;
    for (const char* p = path; *p; p++)
        if (*p == '\\' || *p == '/' || (*p == ':' && p == path + 1)) leaf = p + 1;
    std::string stem;
    for (const char* p = leaf; *p && *p != '.' && *p != ':'; p++)
        stem += char(*p >= 'a' && *p <= 'z' ? *p - 'a' + 'A' : *p);
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (const char* device : {"NUL", "CON", "PRN", "AUX", "CONIN$", "CONOUT$"})
        if (stem == device) return true;
    bool port = stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0;
    return port && stem.size() == 4 && stem[3] >= '0' && stem[3] <= '9';
}

}  // namespace

bool is_device(const char* path)
{
    if (is_dos_device_name(path)) return true;
    if ((path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/') &&
        path[2] == '.' && (path[3] == '\\' || path[3] == '/'))
        return true;
    HANDLE h = CreateFileW(to_utf16(path).c_str(), 0,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool device = GetFileType(h) != FILE_TYPE_DISK;
    CloseHandle(h);
    return device;
}

bool file_identity(const char* path, file_id& id)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!file_information(path, true, info)) return false;
    id = file_id_of(info);
    return true;
}

namespace {

const char SEPARATORS[] = "\\/";

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_drive(const std::string& s)
{
    return s.size() >= 2 && s[1] == ':' && std::isalpha((unsigned char)s[0]);
}

std::string current_folder()
{
    DWORD length = GetCurrentDirectoryW(0, nullptr);
    if (length == 0) return std::string();
    std::wstring wide(length, L'\0');
    length = GetCurrentDirectoryW(length, &wide[0]);
    wide.resize(length);
    return to_utf8(wide);
}

// An absolute name, or the relative name itself when the current folder is not known: its root
// (a drive's, a share's, or none) and the rest, cleaned up.
std::string clean_name(const std::string& s)
{
    if (is_drive(s) && s.size() > 2 && is_separator(s[2]))
        return join_clean(s.substr(0, 2) + "\\", s.substr(3), '\\', SEPARATORS);
    if (s.size() > 2 && is_separator(s[0]) && is_separator(s[1])) {
        // \\server\share\...: the server and the share are the root.
        size_t server_end = s.find_first_of(SEPARATORS, 2);
        size_t share_end = server_end == std::string::npos
                               ? server_end
                               : s.find_first_of(SEPARATORS, server_end + 1);
        if (share_end == std::string::npos)
            return join_clean("\\\\", s.substr(2), '\\', SEPARATORS);
        std::string root = "\\\\" + s.substr(2, server_end - 2) + "\\" +
                           s.substr(server_end + 1, share_end - server_end - 1) + "\\";
        return join_clean(root, s.substr(share_end + 1), '\\', SEPARATORS);
    }
    return join_clean("", s, '\\', SEPARATORS);
}

// The name as the system reads it (name_key), before the case is folded.
std::string clean_spelling(const char* name)
{
    std::string s = name;
    // A \\?\ or \\.\ name is taken literally by the system: it is compared as it stands.
    bool literal = s.size() >= 4 && is_separator(s[0]) && is_separator(s[1]) &&
                   (s[2] == '?' || s[2] == '.') && is_separator(s[3]);
    if (literal || s.empty()) return s;
    bool absolute = (is_drive(s) && s.size() > 2 && is_separator(s[2])) ||
                    (s.size() > 1 && is_separator(s[0]) && is_separator(s[1]));
    if (!absolute) {
        std::string cwd = current_folder();
        if (!cwd.empty()) {
            if (is_separator(s[0]))  // the root of the current drive
                s = cwd.substr(0, is_drive(cwd) ? 2 : 0) + s;
            else if (is_drive(s))  // C:name, relative to C:'s current folder
                s = is_drive(cwd) && std::toupper((unsigned char)cwd[0]) ==
                                         std::toupper((unsigned char)s[0])
                        ? cwd + "\\" + s.substr(2)
                        : s.substr(0, 2) + "\\" + s.substr(2);
            else
                s = cwd + "\\" + s;
        }
    }
    return clean_name(s);
}

}  // namespace

// Case is folded as NTFS folds it, by the system's table of upper case, letter by letter, so
// that Ä and ä are one name as A and a are.
std::string name_key(const char* name)
{
    std::wstring wide = to_utf16(clean_spelling(name));
    if (!wide.empty()) CharUpperBuffW(&wide[0], DWORD(wide.size()));
    return to_utf8(wide);
}

bool same_name(const char* a, const char* b)
{
    if (std::strcmp(a, b) == 0) return true;
    std::wstring wa = to_utf16(clean_spelling(a)), wb = to_utf16(clean_spelling(b));
    return CompareStringOrdinal(wa.c_str(), int(wa.size()), wb.c_str(), int(wb.size()), TRUE) ==
           CSTR_EQUAL;
}
