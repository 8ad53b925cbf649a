// Whole outputs on POSIX hosts: claimed with O_CREAT|O_EXCL beside the target, renamed over it
// by rename(2), and removed by the interrupt handler while they are held.
#include "whole_output.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "file_identity.h"
#include "interrupts_posix.h"

namespace {

// A chain of symbolic links longer than this is left to open as it is, which fails the way
// the host fails on a loop.
constexpr int MAX_LINK_HOPS = 40;

// Tries with other claimed names before a folder full of them counts as a failure.
constexpr int MAX_CLAIM_TRIES = 10000;

// The names that stand for a descriptor already open: their links lead to whatever the
// descriptor holds, which is no file to replace.
const char* const DESCRIPTOR_NAMES[] = {"/dev/fd/", "/dev/stdin", "/dev/stdout", "/dev/stderr",
                                        "/proc/"};

// The claimed names the handler removes; changed only with the interrupts blocked.
const char* volatile held[MAX_WHOLE_OUTPUTS];
volatile sig_atomic_t held_count = 0;

// While a name is held, the interrupts have the handler; what they had before comes back when
// the last name goes.
struct sigaction saved_actions[INTERRUPT_COUNT];
bool caught[INTERRUPT_COUNT];
sigset_t mask_before;

void on_interrupt(int sig)
{
    for (sig_atomic_t i = 0; i < held_count; i++) unlink(held[i]);
    end_by_signal(sig);
}

bool is_descriptor_name(const std::string& name)
{
    for (const char* prefix : DESCRIPTOR_NAMES)
        if (name.compare(0, std::strlen(prefix), prefix) == 0) return true;
    return false;
}


// Begins a change of the held names with the interrupts blocked; before the first name is
// held, the interrupts get the handler.
void begin_change()
{
    if (held_count > 0) {
        block_interrupts();
        return;
    }
    for (size_t k = 0; k < INTERRUPT_COUNT; k++)
        sigaction(INTERRUPTS[k], nullptr, &saved_actions[k]);
    install_interrupt_handler(on_interrupt, interrupt_set(), caught, mask_before);
}

// Ends the change: while names are held the caught interrupts are open to the handler; once
// none is, the interrupts get back what they had and the mask from before the first claim.
void end_change()
{
    if (held_count > 0) {
        unblock_caught(mask_before, caught);
        return;
    }
    for (size_t k = 0; k < INTERRUPT_COUNT; k++)
        if (caught[k]) sigaction(INTERRUPTS[k], &saved_actions[k], nullptr);
    restore_mask(mask_before);
}

// Puts the claimed name of `out` on the list; the interrupts are blocked.
void hold(const whole_output& out)
{
    held[held_count] = out.claimed.c_str();
    held_count = held_count + 1;
}

// Takes the held name of `out` off the list; the interrupts are blocked.
void unhold(const whole_output& out)
{
    sig_atomic_t n = held_count;
    for (sig_atomic_t i = 0; i < n; i++) {
        if (held[i] == out.claimed.c_str()) {
            held[i] = held[n - 1];
            held_count = n - 1;
            return;
        }
    }
}

// Makes a new file beside `out.target` and holds its name.  Returns the descriptor, or -1.
int claim(whole_output& out, const char* tool)
{
    const std::string stem =
        output_folder(out.target) + "." + tool + "-" + std::to_string(long(getpid())) + "-";
    for (int n = 0; n < MAX_CLAIM_TRIES; n++) {
        out.claimed = stem + std::to_string(n) + ".tmp";
        begin_change();
        int fd = open(out.claimed.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        int error = errno;
        if (fd >= 0) hold(out);
        end_change();
        if (fd >= 0) return fd;
        if (error != EEXIST) break;
    }
    out.claimed.clear();
    return -1;
}

}  // namespace

std::string output_folder(const std::string& name)
{
    size_t slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

void resolve_output(const char* name, whole_output& out)
{
    out.name = name;
    out.target = name;
    out.in_place = is_descriptor_name(out.target);
    out.claimed.clear();
    for (int hop = 0; hop < MAX_LINK_HOPS && !out.in_place; hop++) {
        struct stat st;
        if (lstat(out.target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return;
        std::string text(size_t(st.st_size > 0 ? st.st_size : 0) + 256, '\0');
        ssize_t n = readlink(out.target.c_str(), &text[0], text.size());
        if (n < 0 || size_t(n) >= text.size()) {
            out.in_place = true;
            return;
        }
        text.resize(size_t(n));
        out.target = text[0] == '/' ? text : output_folder(out.target) + text;
        out.in_place = is_descriptor_name(text) || is_descriptor_name(out.target);
    }
    if (!out.in_place) {
        struct stat st;
        if (lstat(out.target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) out.in_place = true;
    }
}

std::FILE* open_whole_output(whole_output& out, const char* mode, const char* tool)
{
    struct stat st;
    bool exists = false;
    if (!out.in_place) {
        if (stat(out.target.c_str(), &st) == 0)
            exists = true;
        else if (errno != ENOENT)
            out.in_place = true;  // looked at as it is opened, it fails as opening it fails
        if (exists && !S_ISREG(st.st_mode)) out.in_place = true;
    }
    if (out.in_place) return std::fopen(out.name.c_str(), mode);

    if (exists) {
        int fd = open(out.target.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return nullptr;
        close(fd);
    }
    int fd = claim(out, tool);
    if (fd < 0) return nullptr;
    if (exists) fchmod(fd, st.st_mode & 0777);
    std::FILE* f = fdopen(fd, mode);
    if (!f) {
        close(fd);
        drop_outputs(&out, 1);
    }
    return f;
}

bool put_claimed_in_place(whole_output& out)
{
    begin_change();
    bool renamed = rename(out.claimed.c_str(), out.target.c_str()) == 0;
    if (renamed) unhold(out);
    end_change();
    return renamed;
}

void remove_claimed(whole_output& out)
{
    begin_change();
    unlink(out.claimed.c_str());
    unhold(out);
    end_change();
}
