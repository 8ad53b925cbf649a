// The file identity on Windows, from a file's information: for file_identity and for the
// driver's stamps of its claimed files, which read the same information.
#ifndef VEK_COMMON_FILE_IDENTITY_WINDOWS_H
#define VEK_COMMON_FILE_IDENTITY_WINDOWS_H

#include <windows.h>

#include "file_identity.h"

// The information of the file `path` names, from a handle opened for no access at all (a folder
// too), following a link or, without `follow_links`, of the link itself; false when there is
// none.
bool file_information(const char* path, bool follow_links, BY_HANDLE_FILE_INFORMATION& info);

// Is `path` a device rather than a file on a disk: a DOS device name (NUL, CON, PRN, AUX,
// COM0 to COM9, LPT0 to LPT9, CONIN$, CONOUT$) as its last part, whatever its case and suffix
// (NUL.o), a name in the device space (\\.\), or a name that opens as no disk file (a pipe)?
// A device is written as it is: never claimed, stamped, replaced or removed.
bool is_device(const char* path);

// Volume serial number and file index.
inline file_id file_id_of(const BY_HANDLE_FILE_INFORMATION& info)
{
    file_id id;
    id.volume = info.dwVolumeSerialNumber;
    id.index = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return id;
}

#endif
