// POSIX half of vek-capture's platform layer: fork and execvp with the child's output on a
// file or a pipe.  The interrupts are caught so that neither the command nor the file being
// made outlives an unfinished run.
#include "platform.h"

#include "interrupts_posix.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The interrupts of interrupts_posix.h that have our handler: those not ignored at the start.
bool caught[INTERRUPT_COUNT] = {};

// What the interrupt handler reads; each is set by one store with the interrupts blocked.
volatile sig_atomic_t running_child = 0;  // the command being waited for; 0 when none
char* volatile held_file = nullptr;       // the file being made; null when none

// Async-signal-safe only.  wait_for clears running_child before it reaps the child, so the
// number signalled here still belongs to our command.
void on_interrupt(int sig)
{
    pid_t child = running_child;
    if (child > 0) {
        kill(child, sig);
        int status;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (held_file) unlink(held_file);
    end_by_signal(sig);
}

// Waits for the child to end, clears running_child while the number is still the child's,
// then reaps it.
int wait_for(pid_t pid)
{
    siginfo_t info;
    int waited;
    while ((waited = waitid(P_PID, pid, &info, WEXITED | WNOWAIT)) < 0 && errno == EINTR) {
    }
    running_child = 0;
    int status;
    int got;
    while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (waited < 0 || got < 0) return 1;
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

// Starts args with `fd` as its standard output (and standard error when `both`); returns its
// pid or CAP_CANNOT_START.
int spawn_onto(const std::vector<std::string>& args, int fd, bool both)
{
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // A failed exec writes its errno into this pipe; a successful one closes it.  That works
    // also where a spawn is carried out as a plain fork (qemu-user, valgrind).
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return CAP_CANNOT_START;
    // Every signal is blocked across the fork: no handler of ours runs in the child, and the
    // handler knows the child before it can run in the helper again.
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    pid_t pid = fork();
    if (pid == 0) {
        for (size_t k = 0; k < INTERRUPT_COUNT; k++)
            if (caught[k]) signal(INTERRUPTS[k], SIG_DFL);
        sigprocmask(SIG_SETMASK, &old, nullptr);
        move_onto(fd, STDOUT_FILENO);
        if (both) move_onto(fd, STDERR_FILENO);
        execvp(argv[0], argv.data());
        int error = errno;
        ssize_t ignored = write(report[1], &error, sizeof error);
        (void)ignored;
        _exit(127);
    }
    if (pid > 0) running_child = pid;
    sigprocmask(SIG_SETMASK, &old, nullptr);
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

// The descriptor of this process that `path` reaches through symbolic links, or -1.  On Linux
// /dev/stdout, /dev/fd/N and /proc/self/fd/N are links into /proc/PID/fd; resolving each
// link's folder catches any spelling of /proc/self.
int linked_descriptor(const std::string& path)
{
    const std::string own = "/proc/" + std::to_string(getpid()) + "/fd";
    std::string at = path;
    for (int hop = 0; hop < 40; hop++) {
        size_t slash = at.rfind('/');
        std::string dir = slash == std::string::npos ? "." : at.substr(0, slash ? slash : 1);
        std::string base = slash == std::string::npos ? at : at.substr(slash + 1);
        char* real = realpath(dir.c_str(), nullptr);
        if (!real) return -1;
        std::string folder = real;
        std::free(real);
        if (folder == own && !base.empty() && base.size() < 10 &&
            base.find_first_not_of("0123456789") == std::string::npos)
            return std::atoi(base.c_str());
        char target[4096];
        ssize_t length = readlink(at.c_str(), target, sizeof target);
        if (length <= 0 || size_t(length) == sizeof target) return -1;
        std::string next(target, size_t(length));
        at = next[0] == '/' ? next : folder + "/" + next;
    }
    return -1;
}

// Opens an output that is written as it is; returns a new descriptor for the command, or -1.
// A link to one of the helper's own descriptors gives a copy of that descriptor, when it is open
// for writing: opening the link would start at the file's beginning, not where the caller left
// it.  Anything else (a device, a pipe, which waits for its reader) is opened for writing
// without being created or truncated.
int open_as_it_is(const std::string& path)
{
    int linked = linked_descriptor(path);
    if (linked < 0) {
        int fd;
        while ((fd = open(path.c_str(), O_WRONLY | O_CLOEXEC)) < 0 && errno == EINTR) {
        }
        return fd;
    }
    int flags = fcntl(linked, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return -1;
    return fcntl(linked, F_DUPFD_CLOEXEC, 0);
}

// Forgets the held file; called with the interrupts blocked.  Returns `done`, whether the rename
// or removal just made on it succeeded.
bool release_held(bool done)
{
    char* name = held_file;
    held_file = nullptr;
    delete[] name;
    return done;
}

}  // namespace

void cap_catch_interrupts()
{
    signal(SIGCHLD, SIG_DFL);
    sigset_t before;
    install_interrupt_handler(on_interrupt, interrupt_set(), caught, before);
    unblock_caught(before, caught);
}

bool cap_written_through(const std::string& path)
{
    if (linked_descriptor(path) >= 0) return true;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return errno != ENOENT;
    return !S_ISREG(st.st_mode);
}

int cap_run_into_file(const std::vector<std::string>& args, const std::string& path,
                      bool make_new)
{
    int fd;
    if (make_new) {
        // Created with the interrupts blocked, so that the handler knows every file made here;
        // an exclusive create of a regular file never waits.
        char* copy = new char[path.size() + 1];
        std::memcpy(copy, path.c_str(), path.size() + 1);
        sigset_t old = block_interrupts();
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        int error = errno;
        if (fd >= 0) held_file = copy;
        restore_mask(old);
        if (fd < 0) {
            delete[] copy;
            return error == EEXIST ? CAP_NAME_TAKEN : CAP_CANNOT_WRITE;
        }
    } else {
        // Nothing is made here, so an interrupt may end the wait for a pipe's reader.
        fd = open_as_it_is(path);
        if (fd < 0) return CAP_CANNOT_WRITE;
    }
    int pid = spawn_onto(args, fd, false);
    close(fd);
    return pid < 0 ? pid : wait_for(pid);
}

bool cap_keep_file(const std::string& path, const std::string& name)
{
    sigset_t old = block_interrupts();
    bool kept = release_held(rename(path.c_str(), name.c_str()) == 0);
    restore_mask(old);
    return kept;
}

void cap_remove_file(const std::string& path)
{
    sigset_t old = block_interrupts();
    release_held(unlink(path.c_str()) == 0);
    restore_mask(old);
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

std::vector<std::string> cap_folder_files(const std::string& dir, const char* prefix)
{
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (!d) return names;
    while (struct dirent* e = readdir(d)) {
        struct stat st;
        std::string name = e->d_name;
        if (name.compare(0, std::strlen(prefix), prefix) == 0 &&
            stat((dir + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            names.push_back(name);
    }
    closedir(d);
    return names;
}
