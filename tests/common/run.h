// Running a built program from a test: argument vector (argument 0 chosen by the test),
// working directory, environment changes, and the captured streams and exit status.
#ifndef VEK_TESTS_RUN_H
#define VEK_TESTS_RUN_H

#include <string>
#include <utility>
#include <vector>

struct run_spec {
    std::string program;            // path of the executable to start
    std::vector<std::string> argv;  // full vector, argument 0 included
    std::string cwd;                // empty: the test's own directory
    std::vector<std::pair<std::string, std::string>> set_env;
    std::vector<std::string> unset_env;
    std::string stdin_text;  // fed on standard input
    bool merge_err = false;  // standard error into the same file as standard output (2>&1)
    std::string stdout_path;  // POSIX: standard output goes to this file (e.g. /dev/full)
};

// Reports are text: on Windows their lines end in CR LF.  `out` and `err` have every CR LF
// turned into LF so that one expectation serves both platforms; `raw_out` and `raw_err` are the
// bytes as written.
struct run_result {
    int status = -1;  // exit status; -1 when the program did not exit normally
    std::string out;
    std::string err;
    std::string raw_out;
    std::string raw_err;
};

// CR LF to LF.
std::string text_lines(const std::string& s);
// The other way: `s` as the bytes of a text stream of this platform (LF to CR LF on Windows).
std::string host_text(const std::string& s);

run_result run_program(const run_spec& spec);

#ifndef _WIN32
// Replaces this process with the built program `program`, argument vector `argv` (argument 0
// included, null-terminated).  A build whose programs the kernel cannot start by itself (one
// for another processor, tested under an emulator) starts them through that emulator, with
// argument 0 handed on.  Returns only when the start failed.
void exec_program(const std::string& program, char* const* argv);
#endif

// Shorthand: start `program` with argument 0 equal to its path.
run_result run_simple(const std::string& program, const std::vector<std::string>& args,
                      const std::string& cwd = "");

#endif
