// The operating-system services the driver needs, behind one small interface: one source per
// host (platform_posix.cpp, platform_windows.cpp), chosen by the build.
#ifndef VEK_PLATFORM_H
#define VEK_PLATFORM_H

#include <string>
#include <vector>

#include "file_identity.h"

// The driver's own path: on POSIX argument 0 exactly as received; on Windows the full path of
// the running executable, which is what a Windows program is given as its own name.
std::string plat_program_path(const char* argv0);

// Does a file of this name exist?
bool plat_file_exists(const std::string& path);

// What plat_run returns instead of an exit status.
constexpr int PLAT_CANNOT_START = -1;  // the program could not be started
constexpr int PLAT_TOO_LONG = -2;      // the host cannot carry this argument vector
constexpr int PLAT_SAID = -3;          // the program was not run, and why has been said

// Starts `program` with the argument vector `args` (element 0 included) and the driver's
// environment and standard streams, and waits for it.  With `search` set the program is a
// bare name, sought where the host seeks commands (PATH); otherwise it is started from the
// name as given.  The program runs in a process group of its own (Windows: in the run's job),
// which holds everything it starts; plat_run returns once no process of it is left, so nothing
// a pass left running writes after it.  Returns the exit status, PLAT_CANNOT_START,
// PLAT_TOO_LONG or PLAT_SAID (a call that controls the pass failed: it was ended, and the
// failure said).  Meanwhile an interrupt ends all of it first (plat_catch_interrupts).
int plat_run(const std::string& program, const std::vector<std::string>& args, bool search);

// Called once at the start of a run.  SIGCHLD goes back to its default (a driver started
// with it ignored could not wait for its passes).  From then on an interrupt (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGPIPE not ignored at start, and unblocked if they were blocked;
// Ctrl-C, Ctrl-Break or a closed console on Windows) passes the signal on to the running
// program's group, waits until none of it is left (killing what remains after a grace),
// removes every claimed file that is still held, and ends the driver by that same signal
// (Windows: the job's processes are ended, and the driver ends with the status of a program
// ended by Ctrl-C).  On POSIX a stop (SIGTSTP) goes to the program's group before the driver
// stops, and a continuation (SIGCONT) after it.  A signal ignored at start stays ignored, for
// the driver and its programs.
void plat_catch_interrupts();

// Environment of the driver (and so of every program it starts).  `plat_get_env` tells a
// variable that is set to the empty text from one that is not set at all.
bool plat_get_env(const char* name, std::string& value);
bool plat_set_env(const char* name, const char* value);
void plat_unset_env(const char* name);

// The state of a file as its own name shows it (a link is not followed): enough to tell
// whether anyone wrote to the file since.
struct plat_file_stamp {
    file_id id;  // file_identity.h: the test all the programs share
    unsigned long long size = 0;
    long long modified = 0;  // last write, in the host's finest unit
    long long changed = 0;   // last change of the file's status (POSIX; 0 on Windows)
};
inline bool operator==(const plat_file_stamp& a, const plat_file_stamp& b)
{
    return a.id == b.id && a.size == b.size && a.modified == b.modified &&
           a.changed == b.changed;
}
bool plat_file_stamp_of(const std::string& path, plat_file_stamp& stamp);
// Is the file at `path` still as `made` shows it: no one has written, truncated or replaced it?
inline bool plat_file_untouched(const std::string& path, const plat_file_stamp& made)
{
    plat_file_stamp now;
    return plat_file_stamp_of(path, now) && now == made;
}

// Claiming a name: the file is created new and empty, never opening an existing file or
// following a link (O_CREAT|O_EXCL, CREATE_NEW), with a write time far in the past that any
// write replaces; `stamp`, when given, is its state then.  A claimed file is held until
// plat_release_file: an interrupt removes the held files in the order held_files.h gives.
enum plat_claim { CLAIM_MADE, CLAIM_TAKEN, CLAIM_FAILED };  // taken: the name exists
plat_claim plat_claim_file(const std::string& path, plat_file_stamp* stamp);
// Claims a name as plat_claim_file does (without a stamp) and writes `text` into the new file
// through the claim's own handle, so that the file is opened once; `written` tells whether all
// of it was written and the file closed without error (a file not written whole is removed
// again, and not held).  Such a file is held apart from the others, as a file that waits for
// the end of the run, so that releasing a pass's files never looks through these; an interrupt
// removes both kinds.  Released only by plat_release_written.
plat_claim plat_claim_written(const std::string& path, const std::string& text, bool& written);
// Stops holding a file of plat_claim_written and renames it to `to`, replacing a file of that
// name, or removes it when `to` is empty, in one step that an interrupt does not split; true
// when done.  The file is left held when the rename fails.
bool plat_release_written(const std::string& path, const std::string& to);
// Why the last claim failed (CLAIM_FAILED), in the host's words.
std::string plat_claim_error();
// Stops holding a claimed file and, with `remove`, removes it, in one step that an interrupt
// does not split; true when it was removed.
bool plat_release_file(const std::string& path, bool remove);


// Watching the final output of a pass or of the link while it runs, a name the user owns: a
// failed or interrupted run must not leave a file there that a build tool takes as finished.
// With `claim`, a name that does not exist is first claimed as plat_claim_file claims one
// (CLAIM_MADE), so that the overwrite guard has no name that is not there to look up.  While
// the output is watched, an interrupt removes it if it is a regular file that the pass began to
// write: one that was not there when the watch began (the claimed file included), or one that
// has changed since.  Nothing else is ever removed: an earlier build's file that the pass never
// touched, a device, a FIFO.  One output at a time.
plat_claim plat_watch_output(const std::string& path, bool claim);
// Ends the watch.  After a failed pass (`failed`) the output goes as an interrupt would remove
// it; a claimed file that the pass left as made goes in any case, so that the name ends as the
// pass left it.  In one step that an interrupt does not split.
void plat_end_watch(bool failed);

// What a watch found when it began: whether its output was there, whether the watch's claim
// made it, and its state then (links followed).
struct plat_watch_start {
    bool existed = false;
    bool claimed = false;
    plat_file_stamp before;
};

// Does a watched output that exists go, `regular` and `now` its state at the end (links
// followed), `failed` after a failed pass or at an interrupt?  A regular file that the pass
// began to write (not there before, or changed since) goes after a failure; a claimed file
// left as made goes in any case.  Shared by both hosts' halves and their interrupt handlers;
// allocates nothing.
inline bool watched_output_goes(const plat_watch_start& w, bool regular,
                                const plat_file_stamp& now, bool failed)
{
    if (!regular) return false;
    if (w.claimed && now == w.before) return true;
    return failed && (!w.existed || !(now == w.before));
}

// The host's names: is `name` absolute (found from no folder), and is `c` a character that
// ends a folder's part of a name?
bool plat_is_absolute(const std::string& name);
bool plat_is_separator(char c);
// `folder` followed by `rest` (a name under it, written with '/'): on Windows a \\?\ folder is
// taken literally by the system, so the '/' of `rest` become '\' after one; every other
// folder takes `rest` as it is.
std::string plat_join(const std::string& folder, const std::string& rest);

// The driver's process id: unique among the runs that live at one time.
unsigned long plat_process_id();

#endif
