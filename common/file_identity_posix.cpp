// The file identity test on POSIX hosts: device and inode number, and names compared byte
// for byte.
#include "file_identity.h"
#include "file_identity_posix.h"

#include <sys/stat.h>

#include <cstring>

bool file_identity(const char* path, file_id& id)
{
    struct stat st;
    if (stat(path, &st) != 0) return false;
    id = file_id_of(st);
    return true;
}

bool same_name(const char* a, const char* b) { return std::strcmp(a, b) == 0; }
