// The operating-system services the driver needs, behind one small interface: one source per
// host (platform_posix.cpp, platform_windows.cpp), chosen by the build.
#ifndef VEK_PLATFORM_H
#define VEK_PLATFORM_H

#include <string>
#include <vector>

// The driver's own path: on POSIX argument 0 exactly as received; on Windows the full path of
// the running executable, which is what a Windows program is given as its own name.
std::string plat_program_path(const char* argv0);

// Does a file of this name exist?
bool plat_file_exists(const std::string& path);

// Starts `program` with the argument vector `args` (element 0 included) and the driver's
// environment and standard streams, and waits for it.  With `search` set the program is a
// bare name, sought where the host seeks commands (PATH); otherwise it is started from the
// name as given.  Returns the exit status, or -1 when the program could not be started.
int plat_run(const std::string& program, const std::vector<std::string>& args, bool search);

// Environment of the driver (and so of every program it starts).  `plat_get_env` tells a
// variable that is set to the empty text from one that is not set at all.
bool plat_get_env(const char* name, std::string& value);
bool plat_set_env(const char* name, const char* value);
void plat_unset_env(const char* name);

// Removes a file; false when it could not be removed.
bool plat_remove_file(const std::string& path);

// Do two file names name the same file by the host's rules for names (case matters or not)?
bool plat_same_name(const std::string& a, const std::string& b);

// Identity of an existing file, the same whatever name reaches it (another path, a hard or a
// symbolic link).
struct plat_file_id {
    unsigned long long volume = 0;
    unsigned long long index = 0;
};
inline bool operator==(const plat_file_id& a, const plat_file_id& b)
{
    return a.volume == b.volume && a.index == b.index;
}

// Fills `id` for the file that `path` names; false when there is no such file.
bool plat_file_identity(const std::string& path, plat_file_id& id);

#endif
