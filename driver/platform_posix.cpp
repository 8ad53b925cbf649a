// POSIX half of the platform layer: programs are started from an argument vector, never
// through a shell (on Linux with vfork+execve, elsewhere with posix_spawn); interrupts are
// caught so that no claimed file outlives the run and no pass outlives the driver.
#include "platform.h"

#include "held_files.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

const long UNTOUCHED_TIME = 1;  // nanoseconds after the epoch: a claimed file's write time

// The signals that end a run early.  SIGPIPE among them: a driver whose echo meets a closed
// pipe ends as a pipeline expects, by that signal, with its temporary files removed.
const int INTERRUPTS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
const size_t INTERRUPT_COUNT = sizeof INTERRUPTS / sizeof INTERRUPTS[0];
bool caught[INTERRUPT_COUNT] = {};  // INTERRUPTS[k] has our handler (not ignored at start)

// What the interrupt handler reads, never half written: running_child is one atomic store,
// and the list changes only while the interrupts are blocked.
volatile sig_atomic_t running_child = 0;  // the program plat_run waits for; 0 when none
held_list held;  // claimed files still held

sigset_t interrupt_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : INTERRUPTS) sigaddset(&set, sig);
    return set;
}

// Blocks the interrupts; the mask to restore is returned.
sigset_t block_interrupts()
{
    sigset_t set = interrupt_set(), old;
    sigprocmask(SIG_BLOCK, &set, &old);
    return old;
}

void restore_mask(const sigset_t& old)
{
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

// Async-signal-safe only: kill, waitpid, unlink, sigaction, sigprocmask, raise.  The child
// named by running_child is never reaped yet (plat_run clears it before it reaps), so its
// process number cannot belong to anyone else.  The held files go newest first: a temporary
// before the lock claimed ahead of it.
void on_interrupt(int sig)
{
    pid_t child = running_child;
    if (child > 0) {
        kill(child, sig);
        int status;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    for (size_t k = held.names.size(); k > held.first; k--)
        if (held.names[k - 1]) unlink(held.names[k - 1]);
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
}

#ifdef __linux__
// The files execve tries for `program`: the name itself, or for a bare name (no '/') the
// places posix_spawnp would try, in its order: each PATH entry (an empty one is the current
// directory; PATH unset is /bin:/usr/bin), entries of PATH_MAX or more skipped.  Empty when
// the name rules out a start (`error` says why).
std::vector<std::string> exec_candidates(const std::string& program, bool search, int& error)
{
    if (!search || program.find('/') != std::string::npos) return {program};
    if (program.empty()) {
        error = ENOENT;
        return {};
    }
    if (program.size() >= NAME_MAX) {
        error = ENAMETOOLONG;
        return {};
    }
    const char* path = std::getenv("PATH");
    std::string entries = path ? path : "/bin:/usr/bin";
    std::vector<std::string> out;
    for (size_t start = 0;;) {
        size_t end = entries.find(':', start);
        if (end == std::string::npos) end = entries.size();
        std::string dir = entries.substr(start, end - start);
        if (dir.size() < PATH_MAX) out.push_back(dir.empty() ? program : dir + "/" + program);
        if (end == entries.size()) break;
        start = end + 1;
    }
    return out;
}

// The pipe through which a child that could not start its program tells why, made at the
// first start and kept for the run.  Both ends are close-on-exec, so no pass ever holds
// them, and the read end does not block.  A child whose execve failed writes the errno and
// ends with status 127; a pass's status of 127 is therefore a failed start exactly when the
// pipe holds an errno once that child is reaped.  Where vfork is carried out as fork
// (emulators, memory checkers) the child's writes to memory never reach the driver, while the
// pipe works either way; and a start that works costs no call on the pipe at all.
int start_report[2] = {-1, -1};

bool open_start_report()
{
    if (start_report[0] >= 0) return true;
    if (pipe2(start_report, O_CLOEXEC) != 0) return false;
    fcntl(start_report[0], F_SETFL, O_NONBLOCK);
    return true;
}

// After a child ended with a status other than 0: the errno it sent when its start failed,
// else 0.  Read after any failure, so that nothing a child sent stays for the next one.
int take_start_report()
{
    if (start_report[0] < 0) return 0;
    int e = 0;
    ssize_t got;
    while ((got = read(start_report[0], &e, sizeof e)) < 0 && errno == EINTR) {
    }
    return got == (ssize_t)sizeof e ? e : 0;
}

// The vfork child's part: it has a frame of its own, below the one it borrows.  A failed
// start is told through `report`, the write end of start_report.
[[noreturn]] __attribute__((noinline)) void exec_child(const char* const* tries, size_t count,
                                                       bool searching, char** argv,
                                                       const struct sigaction* dfl,
                                                       const sigset_t* mask, int report)
{
    for (size_t k = 0; k < INTERRUPT_COUNT; k++)
        if (caught[k]) sigaction(INTERRUPTS[k], dfl, nullptr);
    sigprocmask(SIG_SETMASK, mask, nullptr);
    bool denied = false;
    int e = ENOENT;
    for (size_t k = 0; k < count; k++) {
        execve(tries[k], argv, environ);
        e = errno;
        if (!searching) break;
        // posix_spawnp goes on past a place without the program, and past one it may not run
        // (reported at the end); any other failure ends the search.
        bool absent = e == ENOENT || e == ESTALE || e == ENOTDIR || e == ENODEV || e == ETIMEDOUT;
        if (e == EACCES)
            denied = true;
        else if (!absent)
            break;
        if (k + 1 == count && denied) e = EACCES;
    }
    while (write(report, &e, sizeof e) < 0 && errno == EINTR) {
    }
    _exit(127);
}

// Starts the child with vfork+execve: the child borrows our memory until execve, so between
// the two it only calls async-signal-safe functions on what was prepared here and writes
// nothing in memory.  Every signal is blocked across vfork, so no handler of ours can run in
// the child, and the handler knows the child before it can run again; the child puts the
// dispositions the driver changed back to default, takes the driver's own mask again and runs
// the program.  Returns 0 (a start that failed in the child is told when it is reaped), or
// the errno of a start that could not be tried.
int start_child(const std::string& program, bool search, char** argv, pid_t& pid)
{
    int error = 0;
    std::vector<std::string> candidates = exec_candidates(program, search, error);
    if (candidates.empty()) return error;
    std::vector<const char*> tries;
    for (const std::string& c : candidates) tries.push_back(c.c_str());
    volatile bool searching = tries.size() > 1 || candidates[0] != program;
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    if (!open_start_report()) return errno;
    int report = start_report[1];

    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    pid = vfork();
    if (pid == 0) exec_child(tries.data(), tries.size(), searching, argv, &dfl, &old, report);
    int vfork_error = pid < 0 ? errno : 0;
    if (pid > 0) running_child = pid;
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return vfork_error;
}
#else
// Elsewhere posix_spawn does the same: the interrupts stay blocked until the child is known
// to the handler, and the child starts with the mask the driver had.
int start_child(const std::string& program, bool search, char** argv, pid_t& pid)
{
    sigset_t old = block_interrupts();
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setsigmask(&attr, &old);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    int rc = search ? posix_spawnp(&pid, program.c_str(), nullptr, &attr, argv, environ)
                    : posix_spawn(&pid, program.c_str(), nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    if (rc == 0) running_child = pid;
    restore_mask(old);
    return rc;
}
#endif

void fill_stamp(const struct stat& st, plat_file_stamp& stamp)
{
    stamp.id.volume = static_cast<unsigned long long>(st.st_dev);
    stamp.id.index = static_cast<unsigned long long>(st.st_ino);
    stamp.size = static_cast<unsigned long long>(st.st_size);
    stamp.modified = (long long)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changed = (long long)st.st_ctim.tv_sec * 1000000000 + st.st_ctim.tv_nsec;
}

}  // namespace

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
    int error = start_child(program, search, argv.data(), pid);
    if (error != 0) return error == E2BIG ? PLAT_TOO_LONG : PLAT_CANNOT_START;

    // The interrupt handler signals running_child, so the child must stop being it before it
    // is reaped: once reaped, its process number is free for any other process.  So: wait
    // until it has ended without reaping it (WNOWAIT), clear running_child (one store the
    // handler sees whole), then reap.  A handler that runs before the store finds a child
    // that has ended but is not reaped, whose number is still its own: the signal is
    // harmless, and the handler reaps it before it ends the driver.  One that runs after the
    // store signals nothing.
    siginfo_t info;
    int waited;
    while ((waited = waitid(P_PID, pid, &info, WEXITED | WNOWAIT)) < 0 && errno == EINTR) {
    }
    running_child = 0;
    int status = 0;
    int got;
    while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (waited < 0 || got < 0) return PLAT_CANNOT_START;
    if (status != 0) {
        int start_error = take_start_report();
        if (start_error != 0 && WIFEXITED(status) && WEXITSTATUS(status) == 127)
            return start_error == E2BIG ? PLAT_TOO_LONG : PLAT_CANNOT_START;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // Ended by a signal: a failed pass, never a success.
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

void plat_catch_interrupts()
{
    signal(SIGCHLD, SIG_DFL);
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_interrupt;
    sa.sa_mask = interrupt_set();
    sigset_t unblock;
    sigemptyset(&unblock);
    for (size_t k = 0; k < INTERRUPT_COUNT; k++) {
        // A signal ignored at start (a job in the background, nohup, a pipe's writer told
        // to go on) stays ignored, for the driver and for its passes.
        struct sigaction was;
        if (sigaction(INTERRUPTS[k], nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
        caught[k] = sigaction(INTERRUPTS[k], &sa, nullptr) == 0;
        if (caught[k]) sigaddset(&unblock, INTERRUPTS[k]);
    }
    // A parent that blocked them (some build tools and service managers do) would make the
    // handler inert and hand the block on to every pass: the caught ones are unblocked, and
    // one that came while blocked is taken now.
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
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

plat_claim plat_claim_file(const std::string& path, plat_file_stamp* stamp)
{
    char* copy = held_copy(path);
    sigset_t old = block_interrupts();
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    plat_claim result = fd >= 0 ? CLAIM_MADE : errno == EEXIST ? CLAIM_TAKEN : CLAIM_FAILED;
    if (fd >= 0) {
        if (stamp) {
            // A fixed old write time that any write or truncation by a pass replaces,
            // however soon it comes.
            struct timespec times[2] = {{0, UNTOUCHED_TIME}, {0, UNTOUCHED_TIME}};
            futimens(fd, times);
            struct stat st;
            if (fstat(fd, &st) == 0) fill_stamp(st, *stamp);
        }
        close(fd);
        held_add(held, copy);
    }
    restore_mask(old);
    if (result != CLAIM_MADE) delete[] copy;
    return result;
}

bool plat_release_file(const std::string& path, bool remove)
{
    size_t k = held_place(held, path);
    sigset_t old = block_interrupts();
    char* name = held_drop(held, k);
    bool removed = remove && unlink(path.c_str()) == 0;
    restore_mask(old);
    delete[] name;
    return removed;
}

std::string plat_name_key(const std::string& name)
{
    return name;
}

bool plat_file_stamp_of(const std::string& path, plat_file_stamp& stamp)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return false;
    fill_stamp(st, stamp);
    return true;
}

unsigned long plat_process_id()
{
    return static_cast<unsigned long>(getpid());
}
