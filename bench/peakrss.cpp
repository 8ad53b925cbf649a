// Runs one command and prints its peak resident memory in KiB, as the kernel counts it for
// the child alone.
//
//   peakrss OUT PROGRAM [ARG]...
//
// The program's standard output goes to the file OUT (/dev/null for a report nobody reads);
// the figure goes to peakrss's own standard output.  The exit status is the program's, or 127
// when it could not be started.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

extern char** environ;

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: peakrss OUT PROGRAM [ARG]...\n", stderr);
        return 2;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);

    pid_t pid;
    int rc = posix_spawnp(&pid, argv[2], &actions, nullptr, argv + 2, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        std::fprintf(stderr, "peakrss: cannot start %s\n", argv[2]);
        return 127;
    }
    int status = 0;
    struct rusage usage {};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("peakrss: wait4");
            return 127;
        }
    }
    std::printf("%ld\n", long(usage.ru_maxrss));
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
