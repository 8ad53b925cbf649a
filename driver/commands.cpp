// The command being built: its program looked up in the search list, its arguments, the
// guard against writing an input, the verbose echo, the dry run, and the start, directly or,
// for a long command, through the environment variable VEKARGZ.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver.h"
#include "messages.h"
#include "platform.h"

namespace {

const size_t HANDOVER_LENGTH = 128;  // commands this long travel through VEKARGZ

// One command, from start_command to run_command; written by this file only.
struct command {
    std::vector<std::string> args;  // element 0: the program name, without directory
    std::string program;            // the name looked up; after the look-up, the name chosen
    std::string path;               // where the program is started from
    bool found = false;             // `path` came from a search entry
    bool has_output = false;        // the command writes the file `output`
    std::string output;
    bool fresh_output = false;      // `output` was just claimed: no other name reaches it
    bool cancelled = false;         // the command must not run (cancel_command)
    size_t split_arg = 0;           // the argument the hand-over splits by design; 0: none
};

command cmd;

// Starts the program through VEKARGZ: the arguments joined by single spaces, which the pass
// splits at each space (as the tour's stand-in, examples/tour_pass.cpp, does).  The joined
// text has an allocation of its own, whose failure is a command that cannot be started.
int run_handed_over()
{
    size_t length = 1;
    for (size_t k = 1; k < cmd.args.size(); k++) length += cmd.args[k].size() + 1;
    char* joined = static_cast<char*>(std::malloc(length));
    if (!joined) return PLAT_CANNOT_START;
    char* p = joined;
    for (size_t k = 1; k < cmd.args.size(); k++) {
        if (k > 1) *p++ = ' ';
        std::memcpy(p, cmd.args[k].data(), cmd.args[k].size());
        p += cmd.args[k].size();
    }
    *p = 0;
    // The host refuses a variable as long as this (Windows: over 32 766 characters) or
    // cannot start a program with it (Linux: one of 128 KiB or more): too long either way.
    int status = PLAT_TOO_LONG;
    if (plat_set_env("VEKARGZ", joined))
        status = plat_run(cmd.path, {cmd.args[0], "@VEKARGZ"}, !cmd.found);
    std::free(joined);
    plat_unset_env("VEKARGZ");
    return status;
}

// Would the hand-over's split at blanks change the arguments?  One that holds a blank or is
// empty would not arrive as built; the one split by design is meant to arrive in two.
bool split_changes_args()
{
    for (size_t k = 1; k < cmd.args.size(); k++) {
        if (k == cmd.split_arg) continue;
        if (cmd.args[k].empty() || cmd.args[k].find(' ') != std::string::npos) return true;
    }
    return false;
}

// Echoes, then starts the command and waits for it; its exit status, or below 0 when it
// could not be started (reported here).
int start_and_wait()
{
    if (settings.verbose >= VERBOSE_ECHO) {
        std::string echo = cmd.path;
        for (size_t k = 1; k < cmd.args.size(); k++) echo += " " + cmd.args[k];
        echo += "\n";
        std::fputs(echo.c_str(), stderr);
    }
    if (settings.verbose >= VERBOSE_DRY_RUN) return 0;  // counts as success

    size_t length = cmd.path.size() + 1;
    for (size_t k = 1; k < cmd.args.size(); k++) length += cmd.args[k].size() + 1;
    // A long command travels through VEKARGZ, unless the split there would change its
    // arguments: then it is started directly, every argument whole, where the host can carry
    // that.
    bool whole = length >= HANDOVER_LENGTH && split_changes_args();
    int status = length < HANDOVER_LENGTH || whole ? plat_run(cmd.path, cmd.args, !cmd.found)
                                                   : run_handed_over();
    if (status == PLAT_TOO_LONG)
        std::fprintf(stderr, whole ? MSG_CANNOT_CARRY : MSG_HANDOVER_TOO_LONG, cmd.path.c_str());
    else if (status < 0 && status != PLAT_SAID)
        std::fprintf(stderr, MSG_CANNOT_START, cmd.path.c_str());
    return status;
}

}  // namespace

void start_command(const std::string& name, const char* fallback)
{
    cmd.args.clear();
    cmd.args.push_back(name);
    cmd.has_output = false;
    cmd.output.clear();
    cmd.fresh_output = false;
    cmd.cancelled = false;
    cmd.split_arg = 0;

    cmd.program = name;
    cmd.found = find_program(name, cmd.path);
    if (!cmd.found && fallback && name != fallback) {
        cmd.program = fallback;
        cmd.found = find_program(fallback, cmd.path);
    }
    if (!cmd.found) {
        // Started by its bare name: the host decides where such a name is sought.
        cmd.program = name;
        cmd.path = name;
    }
}

const std::string& chosen_program()
{
    return cmd.program;
}

void add_arg(const std::string& text)
{
    cmd.args.push_back(text);
}

void add_split_arg(const std::string& text)
{
    cmd.split_arg = cmd.args.size();
    add_arg(text);
}

void add_pass_options(char pass)
{
    for (const pass_option& o : pass_options)
        if (o.pass == pass) add_arg(o.text);
}

void add_target_flag()
{
    const char* flag = family().target_flag;
    if (flag) add_arg(flag);
}

void set_command_output(const std::string& name, bool fresh)
{
    cmd.has_output = true;
    cmd.output = name;
    cmd.fresh_output = fresh;
}

void cancel_command()
{
    cmd.cancelled = true;
}

void run_command(input_file* entry)
{
    int status = 1;
    // A pass's final output and the link's -o output are watched while the command runs, so
    // that a failed or interrupted run leaves there no file the pass began (platform.h).  A
    // pass's final output that does not exist yet is claimed first: a file made new is none
    // of the inputs, so the guard looks up no missing name by identity (on some file systems
    // such a look-up waits on a folder that other runs keep changing).  The link's output is
    // not claimed: the linker sets its permissions when it makes it.
    bool watched = cmd.has_output && !cmd.fresh_output && !cmd.cancelled &&
                   settings.verbose < VERBOSE_DRY_RUN;
    bool claimed = watched && plat_watch_output(cmd.output, entry != nullptr) == CLAIM_MADE;
    if (cmd.cancelled) {
        // Said where it was found.
    } else if (cmd.has_output &&
               is_input_name(cmd.output, entry, cmd.fresh_output || claimed)) {
        // Never let a pass or the link write over a file it reads or the user named.
        std::fprintf(stderr, MSG_OVERWRITE, cmd.output.c_str());
    } else {
        status = start_and_wait();
    }
    if (watched) plat_end_watch(status != 0);
    if (status != 0) {
        if (entry) entry->kind = KIND_FAILED;
        note_failure();
    }
}
