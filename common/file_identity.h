// Telling whether two names reach the same file (the same name by the host's rules, another
// path, a hard or symbolic link), so that a program never writes over a file it reads.  The one
// platform service of this kind; POSIX and Windows each have their own source.
#ifndef VEK_COMMON_FILE_IDENTITY_H
#define VEK_COMMON_FILE_IDENTITY_H

#include <string>

// The identity of an existing file, the same whatever name reaches it.
struct file_id {
    unsigned long long volume = 0;
    unsigned long long index = 0;
};
inline bool operator==(const file_id& a, const file_id& b)
{
    return a.volume == b.volume && a.index == b.index;
}

// Fills `id` for the file that `path` names, following links; false when there is none.
bool file_identity(const char* path, file_id& id);

// The spelling of a name as the file system reads it, which two names share exactly when
// same_name holds: "." and empty components dropped, ".." taken against its parent, a name
// taken against the current folder (POSIX: keyed relative to it when below it), and on Windows
// either slash a backslash and the case folded.  Nothing is looked up, so it serves names that
// do not exist yet.
std::string name_key(const char* name);

// Do two names spell the same file by the host's rules (case matters on POSIX, not on
// Windows), once each is cleaned up as name_key does?
bool same_name(const char* a, const char* b);

// For the host halves: `root` followed by the components of `rest` (split at any of `seps`),
// "." and empty ones dropped and ".." taking away the one before it, never the root; joined
// by `sep`.
std::string join_clean(const std::string& root, const std::string& rest, char sep,
                       const char* seps);

// True when both names are the same by the host's rules or refer to one existing file.
bool same_file(const char* a, const char* b);

#endif
