// The file identity test on POSIX hosts: device and inode number, and names compared byte
// for byte.
#include "file_identity.h"
#include "file_identity_posix.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

bool file_identity(const char* path, file_id& id)
{
    struct stat st;
    if (stat(path, &st) != 0) return false;
    id = file_id_of(st);
    return true;
}

bool same_name(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0 || name_key(a) == name_key(b);
}

std::string name_key(const char* name)
{
    if (!*name) return name;
    if (*name == '/') return join_clean("/", name, '/', "/");
    char cwd[PATH_MAX];
    // Without the current folder the name is cleaned up as a relative one.
    if (!getcwd(cwd, sizeof cwd)) return join_clean("", name, '/', "/");
    return join_clean("/", std::string(cwd) + "/" + name, '/', "/");
}
