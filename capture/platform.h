// vek-capture's platform layer: starting a program with its output sent somewhere else than
// the helper's own streams, and finding a program by its bare name.  One source per host.
#pragma once

#include <string>
#include <vector>

// Results of the two runs besides a program's exit status.
enum { CAP_CANNOT_START = -1, CAP_CANNOT_WRITE = -2 };

// Runs args[0] (a bare name is sought the way the system seeks one) with args as its
// argument vector and its standard output written into the file `path`, created or emptied
// first; standard input and error are the helper's.  Returns the program's exit status
// (128 + the signal for a program ended by one), CAP_CANNOT_WRITE when `path` cannot be
// opened for writing, CAP_CANNOT_START when the program cannot be started.
int cap_run_into_file(const std::vector<std::string>& args, const std::string& path);

// Runs args as above with its standard output and error both collected into `text`.
int cap_run_collecting(const std::vector<std::string>& args, std::string& text);

// The file a bare program name starts: the first folder of PATH that holds it (with ".exe"
// added on Windows to a name without an extension), or the empty text.
std::string cap_find_program(const std::string& name);
