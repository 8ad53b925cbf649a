// vek-capture's platform layer: starting a program with its output sent somewhere else than
// the helper's own streams, the output file that the helper makes and either keeps or removes,
// the interrupts, and finding a program by its bare name.  One source per host.
#pragma once

#include <string>
#include <vector>

// Results of the two runs besides a program's exit status.
enum { CAP_CANNOT_START = -1, CAP_CANNOT_WRITE = -2, CAP_NAME_TAKEN = -3 };

// Called once at the start.  An interrupt then passes on to the running command, waits for it,
// removes the file being made and ends the helper by the same signal.  On POSIX the interrupts
// are SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE; one that was ignored at the start stays
// ignored, one that was blocked is unblocked, and SIGCHLD goes back to its default so that the
// command's status can be learnt.  On Windows they are Ctrl-C, Ctrl-Break and a closed
// console, and the helper ends with the status of a program ended by Ctrl-C.
void cap_catch_interrupts();

// Is `path` an output written as it is: an existing file that is no regular one (a device, a
// pipe), reached through links or not, or a link to one of the helper's own descriptors
// (/dev/stdout on Linux), whatever that descriptor holds.
bool cap_written_through(const std::string& path);

// Runs args (args[0] sought as the system seeks a bare name) with standard output into the file
// `path`; standard input and error are the helper's.  With `make_new` the file is created new
// and never through a link (CAP_NAME_TAKEN when the name exists), and it is held: an interrupt
// removes it until cap_keep_file or cap_remove_file.  Without `make_new`, `path` is written as
// it is (cap_written_through), and an interrupt may end the wait for a pipe's reader.
// Returns the exit status (128 + the signal for a program ended by one), CAP_CANNOT_WRITE or
// CAP_CANNOT_START.
int cap_run_into_file(const std::vector<std::string>& args, const std::string& path,
                      bool make_new);

// Renames the held file `path` over `name` and stops holding it, in one step that no interrupt
// splits; false when the rename fails.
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

// A stamp of the file `path` reaches through links, which changes whenever the file is written,
// replaced, created or removed: its identity, size and times as one word, or "-" for no file.
// `changed_ns` gets its last change in nanoseconds since the epoch, or 0.
std::string cap_file_stamp(const std::string& path, long long& changed_ns);
// The clock of those times, in nanoseconds since the epoch.
long long cap_now_ns();
// The current folder, or the empty text.
std::string cap_current_folder();
// The folder of the user's own cache where vek-capture keeps its texts, made (for the user
// alone) when missing; the empty text when there is none.
std::string cap_kept_folder();
// Writes `text` as the file `path` through a new file renamed over it, so that another run reads
// the old text or the new, never a part.  False when it cannot.
bool cap_write_whole(const std::string& path, const std::string& text);
