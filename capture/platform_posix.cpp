// POSIX half of vek-capture's platform layer: fork and execvp with the child's output stream
// moved onto a file or a pipe.
#include "platform.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

int wait_for(pid_t pid)
{
    int status;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return 1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}

// Puts `fd` in place of the child's stream `target`, open across the exec.
void move_onto(int fd, int target)
{
    if (fd == target)
        fcntl(fd, F_SETFD, 0);
    else
        dup2(fd, target);
}

// Starts args with `fd` as its standard output (and also as its standard error when
// `both`) and returns its pid.  The child tells a failed exec by writing its errno into a
// close-on-exec pipe, which the exec itself closes when it succeeds: that holds on every host,
// also where a system's spawn is carried out as a plain fork (qemu-user, valgrind) and could
// not hand the error back through shared memory.
int spawn_onto(const std::vector<std::string>& args, int fd, bool both)
{
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return CAP_CANNOT_START;
    pid_t pid = fork();
    if (pid == 0) {
        move_onto(fd, STDOUT_FILENO);
        if (both) move_onto(fd, STDERR_FILENO);
        execvp(argv[0], argv.data());
        int error = errno;
        ssize_t ignored = write(report[1], &error, sizeof error);
        (void)ignored;
        _exit(127);
    }
    close(report[1]);
    int error = 0;
    ssize_t got = 0;
    if (pid > 0)
        while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
        }
    close(report[0]);
    if (pid < 0) return CAP_CANNOT_START;
    if (got > 0) {
        wait_for(pid);
        return CAP_CANNOT_START;
    }
    return pid;
}

}  // namespace

int cap_run_into_file(const std::vector<std::string>& args, const std::string& path)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return CAP_CANNOT_WRITE;
    int pid = spawn_onto(args, fd, false);
    close(fd);
    return pid < 0 ? pid : wait_for(pid);
}

int cap_run_collecting(const std::vector<std::string>& args, std::string& text)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return CAP_CANNOT_START;
    int pid = spawn_onto(args, ends[1], true);
    close(ends[1]);
    if (pid >= 0) {
        char buf[4096];
        for (ssize_t got; (got = read(ends[0], buf, sizeof buf)) != 0;) {
            if (got > 0) text.append(buf, size_t(got));
            else if (errno != EINTR) break;
        }
    }
    close(ends[0]);
    return pid < 0 ? pid : wait_for(pid);
}

std::string cap_find_program(const std::string& name)
{
    if (name.find('/') != std::string::npos) return name;
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "";
    size_t start = 0;
    for (;;) {
        size_t end = dirs.find(':', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? end : end - start);
        std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == std::string::npos) return "";
        start = end + 1;
    }
}
