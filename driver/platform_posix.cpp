// The POSIX half of the platform layer.  A pass is started from an argument vector, never
// through a shell (vfork and execve on Linux, posix_spawn elsewhere), in a process group of its
// own that holds everything it starts.  An interrupt ends that group, then removes the claimed
// files.
#include "platform.h"

#include "file_identity_posix.h"
#include "held_files.h"
#include "interrupts_posix.h"
#include "messages.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/eventfd.h>
#include <sys/prctl.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

const long UNTOUCHED_TIME = 1;  // nanoseconds after the epoch: a claimed file's write time

// The interrupts of interrupts_posix.h end a run early.  SIGPIPE is one of them, so a driver
// whose echo meets a closed pipe still removes its temporary files.
bool caught[INTERRUPT_COUNT] = {};  // INTERRUPTS[k] has our handler (not ignored at start)

// The terminal sends a stop (Ctrl-Z) and a continuation to the driver's group only, so the
// driver passes them on to the pass's group.
const int JOB_SIGNALS[] = {SIGTSTP, SIGCONT};
const size_t JOB_SIGNAL_COUNT = sizeof JOB_SIGNALS / sizeof JOB_SIGNALS[0];

const int GRACE_STEPS = 100;    // steps an interrupted pass has to end before it is killed
const long STEP_NS = 10000000;  // 10 ms: the step of every wait that polls
// After this long waiting for what an ended pass left running, the driver says so.
const long long NOTICE_NS = 1000000000;

// What the handlers read.  Each value changes in one store; the held list and the watched
// output change only inside a held_change.  The pass leads its group, so the group's number
// is the pass's.
volatile sig_atomic_t running_child = 0;  // the program plat_run waits for; 0 when none
volatile sig_atomic_t running_group = 0;  // its process group, until no process is left in it
held_list held;  // claimed files still held
held_list held_written;  // files of plat_claim_written still held
// The watched final output (plat_watch_output), or null, and what the watch found.
char* watched_output = nullptr;
plat_watch_start watched;
int claim_errno = 0;  // why the last claim failed

// Inside a held_change an interrupt is put off: the handler notes the signal and returns, and
// the end of the change acts on it.  That costs two stores and a load per claim or release,
// where blocking the signals would cost two system calls.
volatile sig_atomic_t changing = 0;  // 1 while a claim or release changes what the handler reads
volatile sig_atomic_t put_off = 0;   // the interrupt that came meanwhile, or 0
sigset_t handler_mask;               // what the interrupt handler runs with blocked
pid_t driver_pid = 0;                // the driver's own process number

// Linux makes the driver the parent of its passes' orphans: every process a pass leaves is
// then a child of the driver, and one wait covers them all.
bool reaps_orphans = false;

long long monotonic_ns()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000 + t.tv_nsec;
}

void pause_step()
{
    struct timespec t = {0, STEP_NS};
    nanosleep(&t, nullptr);
}

// Does the pass's group still hold a process?  Where the driver reaps orphans, every member is
// its child, and waitid asks without reaping (an unreaped child keeps the group's number in
// use).  Elsewhere, the question is whether the group can be signalled.  Async-signal-safe.
bool group_has_members(pid_t group)
{
#ifdef __linux__
    if (reaps_orphans) {
        siginfo_t info;
        return waitid(P_PGID, id_t(group), &info,
                      WEXITED | WSTOPPED | WCONTINUED | WNOHANG | WNOWAIT) == 0;
    }
#endif
    return kill(-group, 0) == 0 || errno == EPERM;
}

// Reaps what has ended in the group; true while any of it runs.  Where the driver does not
// reap orphans, only the pass is its child: it is reaped once it ends (`child` becomes 0), and
// the rest of the group is only watched.  Async-signal-safe.
bool group_runs(pid_t group, pid_t& child)
{
    int status;
    if (!reaps_orphans) {
        if (child > 0 && waitpid(child, &status, WNOHANG) == child) child = 0;
        return group_has_members(group);
    }
    pid_t got;
    while ((got = waitpid(-group, &status, WNOHANG)) > 0 || (got < 0 && errno == EINTR)) {
    }
    return got == 0;
}

// Sends `sig` to the running pass: to its group, or to the pass alone while it has no group
// yet (where programs are started by posix_spawn, the driver can run before its child has
// made the group).  True when it went to the group.  Async-signal-safe.
bool signal_pass(int sig, pid_t child, pid_t group)
{
    if (group > 0 && group_has_members(group)) {
        kill(-group, sig);
        return true;
    }
    if (child > 0) kill(child, sig);
    return false;
}

void fill_stamp(const struct stat& st, plat_file_stamp& stamp)
{
    stamp.id = file_id_of(st);
    stamp.size = static_cast<unsigned long long>(st.st_size);
    stamp.modified = (long long)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changed = (long long)st.st_ctim.tv_sec * 1000000000 + st.st_ctim.tv_nsec;
}

// The interrupt's removal of one held name (held_remove_all).  Async-signal-safe.
void remove_held_name(const char* name)
{
    unlink(name);
}

// The state of the file `path` leads to, and whether it is a regular file.  Async-signal-safe.
bool followed_stamp(const char* path, plat_file_stamp& stamp, bool& regular)
{
    struct stat st;
    if (stat(path, &st) != 0) return false;
    fill_stamp(st, stamp);
    regular = S_ISREG(st.st_mode);
    return true;
}

// Removes the watched output when it goes (platform.h): `failed` after a failed pass or at an
// interrupt.  Async-signal-safe.
void remove_watched_output(bool failed)
{
    struct stat st;
    plat_file_stamp now;
    if (!watched_output || stat(watched_output, &st) != 0) return;
    fill_stamp(st, now);
    if (watched_output_goes(watched, S_ISREG(st.st_mode), now, failed)) unlink(watched_output);
}

// What an interrupt does, from the handler or from the end of a held_change, with the
// interrupts blocked; async-signal-safe calls only.  The signal goes to the pass's group, with
// a SIGCONT in case it was stopped, and the driver waits until the group is empty (killing what
// is left after the grace).  Only then do the held files go, in the order of held_files.h, so
// no process of the pass writes after its names are released.  running_child is never reaped
// before this (plat_run clears it first), so its number is still its own.
[[noreturn]] void end_interrupted(int sig)
{
    pid_t child = running_child, group = running_group;
    if (signal_pass(sig, child, group)) {
        kill(-group, SIGCONT);
        for (int k = 0; k < GRACE_STEPS && group_runs(group, child); k++) pause_step();
        if (group_runs(group, child)) kill(-group, SIGKILL);
        while (group_runs(group, child)) pause_step();
    } else if (child > 0) {
        int status;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    remove_watched_output(true);
    held_remove_all(held, remove_held_name);
    held_remove_all(held_written, remove_held_name);
    end_by_signal(sig);
}

// The interrupt handler; it puts the interrupt off inside a held_change.  In a child that has
// not yet started its program (start_child), which shares the driver's memory or a copy of
// it, it acts as the default action would.
void on_interrupt(int sig)
{
    if (getpid() != driver_pid) end_by_signal(sig);
    if (changing) {
        if (!put_off) put_off = sig;
        return;
    }
    end_interrupted(sig);
}

// A change of what the interrupt handler reads, for as long as the object lives.  An interrupt
// that comes meanwhile is acted on at the end, with the signals blocked as in the handler.
class held_change {
public:
    held_change()
    {
        changing = 1;
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }
    ~held_change()
    {
        std::atomic_signal_fence(std::memory_order_seq_cst);
        changing = 0;
        if (put_off) {
            sigprocmask(SIG_BLOCK, &handler_mask, nullptr);
            end_interrupted(put_off);
        }
    }
    held_change(const held_change&) = delete;
    held_change& operator=(const held_change&) = delete;
};

// Ctrl-Z: the pass's group stops first, then the driver by the default action.  The driver
// goes on from here once continued; on_continue passes the continuation on.
void on_stop(int sig)
{
    int saved = errno;
    signal_pass(sig, running_child, running_group);
    struct sigaction dfl = default_disposition(), mine;
    sigaction(sig, &dfl, &mine);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    sigprocmask(SIG_BLOCK, &set, nullptr);
    sigaction(sig, &mine, nullptr);
    errno = saved;
}

void on_continue(int sig)
{
    int saved = errno;
    signal_pass(sig, running_child, running_group);
    errno = saved;
}

// Said once, when what a pass left running holds the run for NOTICE_NS.
void tell_waiting(const std::string& program)
{
    std::fprintf(stderr, MSG_WAITING_FOR_LEFT, program.c_str());
}

// Where the driver does not reap orphans, after the pass is reaped: waits until its group is
// empty.
void wait_for_group(pid_t group, const std::string& program)
{
    long long told_at = monotonic_ns() + NOTICE_NS;
    bool told = false;
    while (group_has_members(group)) {
        if (!told && monotonic_ns() >= told_at) {
            tell_waiting(program);
            told = true;
        }
        pause_step();
    }
}

// Where the driver does not reap orphans: waits for the pass, reaps it, then waits until its
// group is empty.  The handlers signal running_child, and a reaped process's number is free
// for any other, so the pass is first waited for without reaping (WNOWAIT) and running_child
// cleared before the reap.  A handler that comes in between signals an ended, unreaped child,
// which does no harm, and reaps it itself.  Returns the pass's wait status, or -1 when it could
// not be waited for.
int wait_for_pass_then_group(pid_t pid, const std::string& program)
{
    siginfo_t info;
    int waited;
    while ((waited = waitid(P_PID, pid, &info, WEXITED | WNOWAIT)) < 0 && errno == EINTR) {
    }
    running_child = 0;
    int status = 0, got;
    while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    wait_for_group(pid, program);
    return waited >= 0 && got >= 0 ? status : -1;
}

#ifdef __linux__
// Where the driver reaps orphans: waits for the pass and the rest of its group together.  The
// group exists from the pass's start, and each waitid on it reaps one ended member, so a pass
// that leaves nothing costs two calls.  The pass is reaped here too, so running_child is
// cleared first; the handlers signal the group instead.  After the pass has ended the rest is
// polled, so that a long wait is said.  Returns the pass's wait status, or -1 when it could
// not be waited for.
int wait_for_pass_and_group(pid_t pid, const std::string& program)
{
    running_child = 0;
    int status = -1;
    bool polling = false;  // from the end of the pass until the wait is said
    long long tell_at = 0;
    siginfo_t info;
    for (;;) {
        info.si_pid = 0;
        if (waitid(P_PGID, id_t(pid), &info, WEXITED | (polling ? WNOHANG : 0)) == 0) {
            if (info.si_pid == pid) {
                status = info.si_code == CLD_EXITED ? W_EXITCODE(info.si_status & 0xff, 0)
                                                    : W_EXITCODE(0, info.si_status);
                polling = true;
                tell_at = monotonic_ns() + NOTICE_NS;
            } else if (info.si_pid == 0) {  // the rest still runs
                if (monotonic_ns() >= tell_at) {
                    tell_waiting(program);
                    polling = false;
                } else {
                    pause_step();
                }
            }
        } else if (errno != EINTR) {
            break;
        }
    }
    // A pass outside its group (the system refused both setpgid calls) is waited for alone.
    if (status < 0) {
        int got, own;
        while ((got = waitpid(pid, &own, 0)) < 0 && errno == EINTR) {
        }
        if (got == pid) status = own;
    }
    return status;
}
#endif

// The handler of each of JOB_SIGNALS, in its order.
void (*const JOB_HANDLERS[])(int) = {on_stop, on_continue};
static_assert(sizeof JOB_HANDLERS / sizeof JOB_HANDLERS[0] == JOB_SIGNAL_COUNT,
              "one handler per job-control signal");

#ifdef __linux__
// The files execve tries for `program`: the name itself, or for a bare name (no '/') what
// posix_spawnp would try, in its order: each PATH entry (an empty one is the current folder;
// no PATH is /bin:/usr/bin), skipping entries of PATH_MAX or more.  Empty when the name rules
// out a start (`error` says why).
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

// An eventfd through which a child whose execve failed sends the errno before it exits with
// 127: a status of 127 is a failed start exactly when the counter then holds an errno.  Unlike
// the child's memory, it reaches the driver also where vfork is carried out as fork (emulators,
// memory checkers).  Made at the first start and kept for the run, close-on-exec so no pass
// holds it, non-blocking, and lighter than a pipe; a start that works never touches it.
int start_report = -1;

// Set by the child once it leads its process group, seen by the driver when vfork returns.
volatile sig_atomic_t child_leads_group = 0;

bool open_start_report()
{
    if (start_report >= 0) return true;
    start_report = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return start_report >= 0;
}

// After a child ended with a status other than 0: the errno it sent, else 0.  Read after any
// failure, since the read empties the counter for the next child.
int take_start_report()
{
    if (start_report < 0) return 0;
    uint64_t e = 0;
    ssize_t got;
    while ((got = read(start_report, &e, sizeof e)) < 0 && errno == EINTR) {
    }
    return got == (ssize_t)sizeof e ? int(e) : 0;
}

// The vfork child: it makes its process group, takes back the driver's signal mask and runs
// the program (execve puts the caught signals back to their default).  A failed start sends
// its errno through `report`, start_report.  Not inlined, so the child has a frame of its own
// below the one it borrows.
[[noreturn]] __attribute__((noinline)) void exec_child(const char* const* tries, size_t count,
                                                       bool searching, char** argv,
                                                       const sigset_t* mask, int report)
{
    if (setpgid(0, 0) == 0) child_leads_group = 1;
    sigprocmask(SIG_SETMASK, mask, nullptr);
    bool denied = false;
    int e = ENOENT;
    for (size_t k = 0; k < count; k++) {
        execve(tries[k], argv, environ);
        e = errno;
        if (!searching) break;
        // As posix_spawnp: a place without the program, or one where it may not run (said at
        // the end), is passed over; any other failure ends the search.
        bool absent = e == ENOENT || e == ESTALE || e == ENOTDIR || e == ENODEV || e == ETIMEDOUT;
        if (e == EACCES)
            denied = true;
        else if (!absent)
            break;
        if (k + 1 == count && denied) e = EACCES;
    }
    uint64_t told = uint64_t(e);
    while (write(report, &told, sizeof told) < 0 && errno == EINTR) {
    }
    _exit(127);
}

// Starts the pass with vfork and execve.  The child borrows the driver's memory until execve,
// so it makes only async-signal-safe calls on what is prepared here and stores nothing but
// child_leads_group.  Every signal is blocked across vfork, so the handlers know the child
// before they can run in the driver again.  In the child they act as the default would: the
// interrupt's sees it is not the driver, the job-control ones find no pass yet.  Returns 0 (a
// failed execve is told when the child is reaped) or the errno of a start not tried.
int start_child(const std::string& program, bool search, char** argv, pid_t& pid)
{
    int error = 0;
    std::vector<std::string> candidates = exec_candidates(program, search, error);
    if (candidates.empty()) return error;
    std::vector<const char*> tries;
    for (const std::string& c : candidates) tries.push_back(c.c_str());
    volatile bool searching = tries.size() > 1 || candidates[0] != program;
    if (!open_start_report()) return errno;
    int report = start_report;

    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    pid = vfork();
    if (pid == 0) exec_child(tries.data(), tries.size(), searching, argv, &old, report);
    int vfork_error = pid < 0 ? errno : 0;
    if (pid > 0) {
        // Where vfork is carried out as fork the child's store never reaches the driver, which
        // then makes the group itself (whichever comes first makes it), so that the group
        // exists before anything waits on it.
        if (!child_leads_group) setpgid(pid, pid);
        child_leads_group = 0;
        running_child = pid;
        running_group = pid;
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return vfork_error;
}
#else
// Elsewhere posix_spawn does the same: the interrupts stay blocked until the handler knows
// the child, which starts in a group of its own with the driver's signal mask.
int start_child(const std::string& program, bool search, char** argv, pid_t& pid)
{
    sigset_t old = block_interrupts();
    posix_spawnattr_t attr;
    int rc = posix_spawnattr_init(&attr);
    if (rc != 0) {
        restore_mask(old);
        return rc;
    }
    // A pass that cannot have a group of its own and the driver's mask is not started: its
    // tree could not be waited for or ended with the run.
    rc = posix_spawnattr_setsigmask(&attr, &old);
    if (rc == 0) rc = posix_spawnattr_setpgroup(&attr, 0);
    if (rc == 0)
        rc = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    if (rc == 0)
        rc = search ? posix_spawnp(&pid, program.c_str(), nullptr, &attr, argv, environ)
                    : posix_spawn(&pid, program.c_str(), nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    if (rc == 0) {
        running_child = pid;
        running_group = pid;
    }
    restore_mask(old);
    return rc;
}
#endif

// Makes `path` new and exclusively, inside a held_change; `stamp`, when given, is its state
// then.
plat_claim make_new(const std::string& path, plat_file_stamp* stamp)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        claim_errno = errno;
        return errno == EEXIST ? CLAIM_TAKEN : CLAIM_FAILED;
    }
    if (stamp) {
        // An old write time, so that a pass's write or truncation shows however soon it comes.
        struct timespec times[2] = {{0, UNTOUCHED_TIME}, {0, UNTOUCHED_TIME}};
        futimens(fd, times);
        struct stat st;
        if (fstat(fd, &st) == 0) fill_stamp(st, *stamp);
    }
    close(fd);
    return CLAIM_MADE;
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

    // What the pass left running (a wrapper's real program, a background job) may still write
    // its files, so plat_run returns once all of the group has ended: only then does the next
    // pass start or a claimed name go.  The handlers signal the group only while it holds a
    // process, so its number is never another's.
    int status;
#ifdef __linux__
    if (reaps_orphans)
        status = wait_for_pass_and_group(pid, program);
    else
#endif
        status = wait_for_pass_then_group(pid, program);
    running_group = 0;
    if (status < 0) return PLAT_CANNOT_START;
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
#ifdef __linux__
    reaps_orphans = prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0;
#endif
    // The interrupt handler holds off the job-control ones too, and all of them are blocked
    // until every handler is in place.
    driver_pid = getpid();
    handler_mask = interrupt_set();
    for (int sig : JOB_SIGNALS) sigaddset(&handler_mask, sig);
    sigset_t before;
    install_interrupt_handler(on_interrupt, handler_mask, caught, before);
    // A stop, and a continuation, pass on to the running pass; the interrupts wait meanwhile.
    // Either stays ignored if it was, as the interrupts do.
    struct sigaction job;
    std::memset(&job, 0, sizeof job);
    job.sa_mask = interrupt_set();
    sigaddset(&job.sa_mask, SIGCONT);
    job.sa_flags = SA_RESTART;
    for (size_t k = 0; k < JOB_SIGNAL_COUNT; k++) {
        struct sigaction was;
        job.sa_handler = JOB_HANDLERS[k];
        if (sigaction(JOB_SIGNALS[k], &job, &was) == 0 && was.sa_handler == SIG_IGN)
            sigaction(JOB_SIGNALS[k], &was, nullptr);
    }
    unblock_caught(before, caught);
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
    plat_claim result;
    {
        held_change change;
        result = make_new(path, stamp);
        if (result == CLAIM_MADE) held_add(held, copy);
    }
    if (result != CLAIM_MADE) delete[] copy;
    return result;
}

plat_claim plat_claim_written(const std::string& path, const std::string& text, bool& written)
{
    written = false;
    char* copy = held_copy(path);
    int fd;
    {
        held_change change;
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            held_add(held_written, copy);
        else
            claim_errno = errno;
    }
    if (fd < 0) {
        delete[] copy;
        return claim_errno == EEXIST ? CLAIM_TAKEN : CLAIM_FAILED;
    }
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    written = close(fd) == 0 && done == text.size();
    if (!written) plat_release_written(path, "");
    return CLAIM_MADE;
}

bool plat_release_written(const std::string& path, const std::string& to)
{
    size_t k = held_place(held_written, path);
    char* name = nullptr;
    bool done;
    {
        held_change change;
        done = to.empty() ? unlink(path.c_str()) == 0 : rename(path.c_str(), to.c_str()) == 0;
        if (done || to.empty()) name = held_drop(held_written, k);
    }
    delete[] name;
    return done;
}

bool plat_release_file(const std::string& path, bool remove)
{
    size_t k = held_place(held, path);
    char* name;
    bool removed;
    {
        held_change change;
        name = held_drop(held, k);
        removed = remove && unlink(path.c_str()) == 0;
    }
    delete[] name;
    return removed;
}

std::string plat_claim_error()
{
    return std::strerror(claim_errno);
}

plat_claim plat_watch_output(const std::string& path, bool claim)
{
    plat_end_watch(false);
    char* copy = held_copy(path);
    plat_claim result = CLAIM_TAKEN;
    held_change change;
    if (claim) result = make_new(path, &watched.before);
    bool regular;
    watched.claimed = result == CLAIM_MADE;
    watched.existed = !watched.claimed && followed_stamp(path.c_str(), watched.before, regular);
    watched_output = copy;
    return result;
}

void plat_end_watch(bool failed)
{
    if (!watched_output) return;
    char* name;
    {
        held_change change;
        remove_watched_output(failed);
        name = watched_output;
        watched_output = nullptr;
    }
    delete[] name;
}

bool plat_file_stamp_of(const std::string& path, plat_file_stamp& stamp)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return false;
    fill_stamp(st, stamp);
    return true;
}

bool plat_is_absolute(const std::string& name)
{
    return !name.empty() && name[0] == '/';
}

std::string plat_join(const std::string& folder, const std::string& rest)
{
    return folder + rest;
}

bool plat_is_separator(char c)
{
    return c == '/';
}

unsigned long plat_process_id()
{
    return static_cast<unsigned long>(getpid());
}
