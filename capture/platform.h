// vek-capture's platform layer: starting a program with its output sent somewhere else than
// the helper's own streams, the output file that the helper makes and either keeps or removes,
// the interrupts, and finding a program by its bare name.  One source per host.
#pragma once

#include <string>
#include <vector>

// Results of the two runs besides a program's exit status.
enum { CAP_CANNOT_START = -1, CAP_CANNOT_WRITE = -2, CAP_NAME_TAKEN = -3 };

// Called once at the start.  SIGCHLD goes back to its default (a helper started with it
// ignored could not learn its command's status).  From then on an interrupt (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT and SIGPIPE not ignored at start, and unblocked if they were blocked;
// Ctrl-C, Ctrl-Break or a closed console on Windows) passes the signal on to the running
// command, waits for it, removes the file being made, and ends the helper by that same signal
// (Windows: with the status of a program ended by Ctrl-C).  A signal ignored at start stays
// ignored, for the helper and its command.
void cap_catch_interrupts();

// Is `path` an output written as it is: an existing file that is no regular one (a device, a
// pipe), reached through links or not, or a link to one of the helper's own descriptors
// (/dev/stdout on Linux), whatever that descriptor holds.
bool cap_written_through(const std::string& path);

// Runs args[0] (a bare name is sought the way the system seeks one) with args as its
// argument vector and its standard output written into the file `path`; standard input and
// error are the helper's.  With `make_new` the file is created new, never opening an existing
// one or following a link (CAP_NAME_TAKEN when the name exists), and is held: an interrupt
// removes it, until cap_keep_file or cap_remove_file.  Without it `path` is an output written
// through (cap_written_through), opened for writing as it is, and an interrupt may end the
// wait for it (a pipe without a reader).  Returns the program's exit status (128 + the signal
// for a program ended by one), CAP_CANNOT_WRITE when `path` cannot be opened for writing,
// CAP_CANNOT_START when the program cannot be started.
int cap_run_into_file(const std::vector<std::string>& args, const std::string& path,
                      bool make_new);

// The held file `path` stays, under the name `name`, which it replaces, and is no longer held,
// in one step that an interrupt does not split; false when the rename fails.
bool cap_keep_file(const std::string& path, const std::string& name);
// Removes the held file `path` and stops holding it.
void cap_remove_file(const std::string& path);

// Runs args as above with its standard output and error both collected into `text`.
int cap_run_collecting(const std::vector<std::string>& args, std::string& text);

// The file a bare program name starts: the first folder of PATH that holds it (with ".exe"
// added on Windows to a name without an extension), or the empty text.
std::string cap_find_program(const std::string& name);

// The names that begin with `prefix` of the regular files in the folder `dir` (following
// links), in no given order; none when it cannot be read.
std::vector<std::string> cap_folder_files(const std::string& dir, const char* prefix);

// What --passes keeps between runs (platform_stamps_*.cpp).

// A stamp of what the name `path` reaches, following links, that changes whenever the file is
// written, replaced, created or removed: "-" for nothing, else its identity, size and times
// as one text without blanks.  `changed_ns` is then its last change, in nanoseconds since the
// epoch, else 0.
std::string cap_file_stamp(const std::string& path, long long& changed_ns);
// The clock of those times, in nanoseconds since the epoch.
long long cap_now_ns();
// The current folder, or the empty text.
std::string cap_current_folder();
// The folder of the user's own cache where vek-capture keeps its texts, made (for the user
// alone) when missing; the empty text when there is none.
std::string cap_kept_folder();
// Writes `text` as the file `path`, whole: into a new file beside it, renamed over it, so that
// another run reads the old text or the new, never a part.  False when it cannot.
bool cap_write_whole(const std::string& path, const std::string& text);
