// POSIX half of the platform layer: programs are started with posix_spawn from an argument
// vector, never through a shell.
#include "platform.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

extern char** environ;

std::string plat_program_path(const char* argv0)
{
    return argv0;
}

bool plat_file_exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

int plat_run(const std::string& program, const std::vector<std::string>& args, bool search)
{
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // The child shares our standard streams: what we wrote so far must come first.
    std::fflush(stdout);
    std::fflush(stderr);

    pid_t pid;
    int rc = search ? posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ)
                    : posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) return -1;

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // Ended by a signal: a failed pass, never a success.
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

bool plat_get_env(const char* name, std::string& value)
{
    const char* v = std::getenv(name);
    if (!v) return false;
    value = v;
    return true;
}

bool plat_set_env(const char* name, const char* value)
{
    return setenv(name, value, 1) == 0;
}

void plat_unset_env(const char* name)
{
    unsetenv(name);
}

bool plat_remove_file(const std::string& path)
{
    return std::remove(path.c_str()) == 0;
}

bool plat_same_name(const std::string& a, const std::string& b)
{
    return a == b;
}

bool plat_file_identity(const std::string& path, plat_file_id& id)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    id.volume = static_cast<unsigned long long>(st.st_dev);
    id.index = static_cast<unsigned long long>(st.st_ino);
    return true;
}
