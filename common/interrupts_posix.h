// The interrupts on POSIX hosts, for the two programs that start others and must not outlive
// them (the driver and vek-capture): the signals that end a run early, the mask that holds
// them off, the installation of a handler for them, and the handler's last step.
#ifndef VEK_COMMON_INTERRUPTS_POSIX_H
#define VEK_COMMON_INTERRUPTS_POSIX_H

#include <signal.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

// The signals that end a run early.  SIGPIPE among them: a program whose output meets a closed
// pipe ends as a pipeline expects, by that signal, with its files cleaned up.
constexpr int INTERRUPTS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
constexpr size_t INTERRUPT_COUNT = sizeof INTERRUPTS / sizeof INTERRUPTS[0];

inline sigset_t interrupt_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : INTERRUPTS) sigaddset(&set, sig);
    return set;
}

// Blocks the interrupts; the mask to restore is returned.
inline sigset_t block_interrupts()
{
    sigset_t set = interrupt_set(), old;
    sigprocmask(SIG_BLOCK, &set, &old);
    return old;
}

inline void restore_mask(const sigset_t& old)
{
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

// The default disposition, with nothing blocked while it acts.  Async-signal-safe.
inline struct sigaction default_disposition()
{
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    return dfl;
}

// Gives every interrupt not ignored at start `handler`, which runs with `mask` blocked.  A
// signal ignored at start (a job in the background, nohup, a pipe's writer told to go on)
// stays ignored, for the program and for what it starts.  caught[k] tells whether
// INTERRUPTS[k] has the handler.  One call sets a disposition and reads the one before, and
// one that was ignored is put back; `mask` stays blocked meanwhile, so that such a signal is
// never taken by the handler, and `before` receives the mask from before.  The caller ends with
// unblock_caught once the rest of its handlers are in place.
inline void install_interrupt_handler(void (*handler)(int), const sigset_t& mask,
                                      bool (&caught)[INTERRUPT_COUNT], sigset_t& before)
{
    sigprocmask(SIG_BLOCK, &mask, &before);
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    sa.sa_mask = mask;
    for (size_t k = 0; k < INTERRUPT_COUNT; k++) {
        struct sigaction was;
        caught[k] = sigaction(INTERRUPTS[k], &sa, &was) == 0;
        if (caught[k] && was.sa_handler == SIG_IGN) {
            sigaction(INTERRUPTS[k], &was, nullptr);
            caught[k] = false;
        }
    }
}

// Ends the installation: the mask from before it, with the caught interrupts unblocked, since
// a parent that blocked them (some build tools and service managers do) would make the handler
// inert and hand the block on to every program started; one that came while blocked is taken
// then.
inline void unblock_caught(const sigset_t& before, const bool (&caught)[INTERRUPT_COUNT])
{
    sigset_t after = before;
    for (size_t k = 0; k < INTERRUPT_COUNT; k++)
        if (caught[k]) sigdelset(&after, INTERRUPTS[k]);
    sigprocmask(SIG_SETMASK, &after, nullptr);
}

// The interrupt handler's last step, once the program it started has ended and its files are
// gone: the program ends by the same signal, as its parent expects of one interrupted (or with
// the status 128 + the signal, should that signal not end it).  Async-signal-safe.
[[noreturn]] inline void end_by_signal(int sig)
{
    struct sigaction dfl = default_disposition();
    sigaction(sig, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
}

#endif
