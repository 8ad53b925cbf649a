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

namespace {

// The current folder, asked at the first question: none of the programs changes its folder,
// and a driver compares names many times a pass.  Empty when the system cannot tell.
const std::string& current_folder()
{
    static bool asked = false;
    static std::string folder;
    if (!asked) {
        char cwd[PATH_MAX];
        folder = getcwd(cwd, sizeof cwd) ? cwd : "";
        asked = true;
    }
    return folder;
}

// Is `name` already as the file system reads it: no empty, "." or ".." component?  Most names
// a run compares are, and need no clean-up.
bool is_clean(const char* name)
{
    const char* part = *name == '/' ? name + 1 : name;
    for (;;) {
        const char* end = std::strchr(part, '/');
        size_t length = end ? size_t(end - part) : std::strlen(part);
        if (length == 0 || (part[0] == '.' && (length == 1 || (length == 2 && part[1] == '.'))))
            return false;
        if (!end) return true;
        part = end + 1;
    }
}

}  // namespace

bool same_name(const char* a, const char* b)
{
    if (std::strcmp(a, b) == 0) return true;
    // Two clean names both relative, or both absolute, differ as they are spelled.
    if (is_clean(a) && is_clean(b) && (*a == '/') == (*b == '/')) return false;
    return name_key(a) == name_key(b);
}

// A name below the current folder is keyed relative to it, any other absolute: so the current
// folder is asked for only when a name is absolute or climbs above it.
std::string name_key(const char* name)
{
    if (!*name) return name;
    if (*name != '/') {
        std::string relative = is_clean(name) ? std::string(name) : join_clean("", name, '/', "/");
        if (relative != ".." && relative.compare(0, 3, "../") != 0) return relative;
        const std::string& cwd = current_folder();
        // Without the current folder the name stays relative.
        return cwd.empty() ? relative : join_clean("/", cwd + "/" + relative, '/', "/");
    }
    std::string absolute = is_clean(name) ? std::string(name) : join_clean("/", name, '/', "/");
    const std::string& cwd = current_folder();
    if (cwd.empty()) return absolute;
    if (absolute == cwd) return std::string();
    std::string below = cwd == "/" ? cwd : cwd + "/";
    return absolute.compare(0, below.size(), below) == 0 ? absolute.substr(below.size())
                                                          : absolute;
}
