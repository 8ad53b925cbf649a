// The file identity test on Windows: volume serial number and file index, and names compared
// without regard to case.
#include "file_identity.h"
#include "file_identity_windows.h"
#include "utf8_names.h"

#include <windows.h>

#include <cstring>

// The volume and file index: opened for no access at all, following links, a folder too.
bool file_identity(const char* path, file_id& id)
{
    HANDLE h = CreateFileW(to_utf16(path).c_str(), 0,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    bool known = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (!known) return false;
    id = file_id_of(info);
    return true;
}

bool same_name(const char* a, const char* b) { return _stricmp(a, b) == 0; }
