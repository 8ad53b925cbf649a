// The file identity on Windows, from an open file's information: for file_identity and for
// whatever else holds that information (the driver's stamps of its claimed files).
#ifndef VEK_COMMON_FILE_IDENTITY_WINDOWS_H
#define VEK_COMMON_FILE_IDENTITY_WINDOWS_H

#include <windows.h>

#include "file_identity.h"

// Volume serial number and file index.
inline file_id file_id_of(const BY_HANDLE_FILE_INFORMATION& info)
{
    file_id id;
    id.volume = info.dwVolumeSerialNumber;
    id.index = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return id;
}

#endif
