// The file identity test on Windows: volume serial number and file index, and names compared
// without regard to case.
#include "file_identity.h"
#include "file_identity_windows.h"
#include "utf8_names.h"

#include <windows.h>

#include <cstring>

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

bool file_identity(const char* path, file_id& id)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!file_information(path, true, info)) return false;
    id = file_id_of(info);
    return true;
}

bool same_name(const char* a, const char* b) { return _stricmp(a, b) == 0; }
