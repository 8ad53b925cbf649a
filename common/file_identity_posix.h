// The file identity on POSIX hosts, from a file's status: for file_identity and for whatever
// else holds a file's status (the driver's stamps of its claimed files).
#ifndef VEK_COMMON_FILE_IDENTITY_POSIX_H
#define VEK_COMMON_FILE_IDENTITY_POSIX_H

#include <sys/stat.h>

#include "file_identity.h"

// Device and inode number.
inline file_id file_id_of(const struct stat& st)
{
    file_id id;
    id.volume = static_cast<unsigned long long>(st.st_dev);
    id.index = static_cast<unsigned long long>(st.st_ino);
    return id;
}

#endif
