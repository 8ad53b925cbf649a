/*
 * Equal text matches even when no file exists; otherwise stat follows links, and device plus inode
 * decide.
 */
#include "same_file.h"

#include <sys/stat.h>

#include <cstring>

bool same_file(const char* a, const char* b)
{
    if (std::strcmp(a, b) == 0) return true;
    struct stat sa, sb;
    if (stat(a, &sa) != 0 || stat(b, &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
