// Runs one command and prints its peak resident memory in KiB, as the kernel counts it for
// the child alone.
//
//   peakrss PROGRAM [ARG]...
//
// The program's standard output goes into a pipe that peakrss reads and discards, as a
// reader of the report would; the figure goes to peakrss's own standard output.  The exit
// status is the program's, or 127 when it could not be started.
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
    if (argc < 2) {
        std::fputs("usage: peakrss PROGRAM [ARG]...\n", stderr);
        return 2;
    }
    int report[2];
    if (pipe(report) != 0) {
        std::perror("peakrss: pipe");
        return 127;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, report[1], 1);
    posix_spawn_file_actions_addclose(&actions, report[0]);
    posix_spawn_file_actions_addclose(&actions, report[1]);

    pid_t pid;
    int rc = posix_spawnp(&pid, argv[1], &actions, nullptr, argv + 1, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(report[1]);
    if (rc != 0) {
        std::fprintf(stderr, "peakrss: cannot start %s\n", argv[1]);
        return 127;
    }
    static char sink[1 << 16];
    while (true) {
        ssize_t n = read(report[0], sink, sizeof sink);
        if (n > 0) continue;
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    close(report[0]);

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
