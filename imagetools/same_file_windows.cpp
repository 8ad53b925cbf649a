/*
 * Compares the names ignoring case, then opens both and compares volume serial number and file
 * index.
 */
#include "same_file.h"

#include <windows.h>

#include <cstring>

namespace {

// Opens a name for querying its identity only; follows links to the file they reach.
HANDLE open_for_identity(const char* name)
{
    // Access 0 is enough to query identity; without FILE_FLAG_BACKUP_SEMANTICS a directory could
    // not be opened.
    return CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

bool same_file(const char* a, const char* b)
{
    if (_stricmp(a, b) == 0) return true;
    HANDLE ha = open_for_identity(a);
    if (ha == INVALID_HANDLE_VALUE) return false;
    HANDLE hb = open_for_identity(b);
    if (hb == INVALID_HANDLE_VALUE) {
        CloseHandle(ha);
        return false;
    }
    BY_HANDLE_FILE_INFORMATION ia, ib;
    // Both handles stay open through the comparison, because a file index is dependable only while
    // its file is open.
    bool same = GetFileInformationByHandle(ha, &ia) && GetFileInformationByHandle(hb, &ib) &&
                ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
                ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
    CloseHandle(ha);
    CloseHandle(hb);
    return same;
}
