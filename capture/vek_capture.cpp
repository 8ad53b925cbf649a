// vek-capture: the preprocessing step of a cached build.  A build cache runs
// "COMPILER ... -E -o FILE SOURCE" and reads FILE, but vek -E writes to standard output
// whatever -o says.  As the cache's prefix for those runs, vek-capture runs the command
// unchanged with standard output sent into FILE, the name after the last -o.  FILE is never a
// file the command reads, and it holds the output only when the command succeeds: the output
// goes into a new file beside FILE, which is renamed to FILE at the end and removed after a
// failure or an interrupt.
//
// The passes belong to the compiler as much as vek does, so the cache's compiler check must
// see them too: --passes prints what identifies them (pass_digests.cpp).
//
//   vek-capture COMMAND ARGUMENT...   exit status: COMMAND's; 127 when it cannot be started;
//                                     1 when the -o file would overwrite an input or cannot
//                                     be written; 2 for a command without -o FILE
//   vek-capture --passes VEK          exit status: 0; 1 when a dry run fails or VEK cannot
//                                     be started
#include "pass_digests.h"
#include "platform.h"
#include "utf8_names.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver_names.h"
#include "file_identity.h"

namespace {

const char* const USAGE =
    "usage: vek-capture COMMAND ARGUMENT... (runs COMMAND, its standard output into the\n"
    "       file after its last -o)\n"
    "       vek-capture --passes VEK (prints what identifies the passes VEK runs)\n";

const char* const MSG_CANNOT_WRITE = "vek-capture: cannot write %s\n";
const char* const MSG_CANNOT_RUN = "vek-capture: cannot start %s\n";

// What the name of the file written beside the output adds to the output's name.
const char* const BESIDE_SUFFIX = ".vek-capture";

// The name after the last "-o" of args (or attached to it, "-oFILE"), or the empty text;
// `is_output` marks the arguments that name an output, every -o's.
std::string output_name(const std::vector<std::string>& args, std::vector<bool>& is_output)
{
    std::string name;
    is_output.assign(args.size(), false);
    for (size_t i = 1; i < args.size(); i++) {
        if (args[i] == "-o" && i + 1 < args.size()) {
            is_output[i] = is_output[i + 1] = true;
            name = args[++i];
        } else if (args[i].compare(0, 2, "-o") == 0 && args[i].size() > 2) {
            is_output[i] = true;
            name = args[i].substr(2);
        }
    }
    return name;
}

// Does the output `out` reach a file the command reads: its program, or any argument that
// names no output, by the same name or by identity (another path, a symbolic or a hard link)?
bool reaches_an_input(const std::vector<std::string>& args, const std::vector<bool>& is_output,
                      const std::string& out)
{
    std::string program = cap_find_program(args[0]);
    if (!program.empty() && same_file(out.c_str(), program.c_str())) return true;
    for (size_t i = 1; i < args.size(); i++)
        if (!is_output[i] && same_file(out.c_str(), args[i].c_str())) return true;
    return false;
}

// Runs the command into a new file beside `out`, the first free name of "OUT.vek-capture0",
// "OUT.vek-capture1", ..., and sets `made` to that name.  Two runs with one output never remove
// or take each other's file, since each removes only the file it made and `out` is replaced
// whole.  A device, a pipe or /dev/stdout is written as it is, and `made` stays empty.
int run_into_new_file(const std::vector<std::string>& args, const std::string& out,
                      std::string& made)
{
    made.clear();
    if (cap_written_through(out)) return cap_run_into_file(args, out, false);
    for (unsigned n = 0;; n++) {
        made = out + BESIDE_SUFFIX + std::to_string(n);
        int status = cap_run_into_file(args, made, true);
        if (status != CAP_NAME_TAKEN) return status;
    }
}

int run_into_output(const std::vector<std::string>& args)
{
    std::vector<bool> is_output;
    std::string out = output_name(args, is_output);
    if (out.empty()) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    if (reaches_an_input(args, is_output, out)) {
        std::fprintf(stderr, MSG_OVERWRITE, out.c_str());
        return 1;
    }
    std::string made;
    int status = run_into_new_file(args, out, made);
    if (status == CAP_CANNOT_WRITE) {
        std::fprintf(stderr, MSG_CANNOT_WRITE, out.c_str());
        return 1;
    }
    if (status != 0 && !made.empty()) cap_remove_file(made);
    if (status == CAP_CANNOT_START) {
        std::fprintf(stderr, MSG_CANNOT_RUN, args[0].c_str());
        return 127;
    }
    if (status == 0 && !made.empty() && !cap_keep_file(made, out)) {
        cap_remove_file(made);
        std::fprintf(stderr, MSG_CANNOT_WRITE, out.c_str());
        return 1;
    }
    return status;
}

}  // namespace

int capture_main(int argc, char** argv)
{
    cap_catch_interrupts();
    std::vector<std::string> args(argv + 1, argv + argc);
    int status;
    if (args.size() == 2 && args[0] == "--passes") {
        status = print_passes(args[1]);
    } else if (args.empty() || args[0].compare(0, 1, "-") == 0) {
        std::fputs(USAGE, stderr);
        status = 2;
    } else {
        status = run_into_output(args);
    }
    if (std::fflush(stdout) != 0) return 1;
    return status;
}

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) { return run_utf8_main(argc, argv, capture_main); }
#else
int main(int argc, char** argv) { return capture_main(argc, argv); }
#endif
