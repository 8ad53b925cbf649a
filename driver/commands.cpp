// Assembling one command at a time: the argument vector, the lookup of the program in the
// search list, the verbose echo, the dry run, and the hand-over of long commands through
// the environment variable VEKARGZ.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver.h"
#include "platform.h"

namespace {

std::vector<std::string> arg_list;  // element 0: the program name, without directory
std::string pass_prog;              // name looked up; after the lookup, the name chosen
std::string prog_path;              // where the program is started from
bool prog_found = false;            // prog_path came from a search entry
bool has_cmd_output = false;        // the command writes the file cmd_output
std::string cmd_output;
size_t split_arg = 0;               // the argument that the hand-over splits by design; 0: none

// The candidate for one search entry: its first '~' stands for the prefix.
std::string candidate(const std::string& entry, const std::string& name)
{
    size_t tilde = entry.find('~');
    if (tilde == std::string::npos) return entry + name;
    return entry.substr(0, tilde) + settings.prefix + entry.substr(tilde + 1) + name;
}

// Looks pass_prog up in the search list; the empty name lists the entries instead.
bool look_up()
{
    const std::vector<std::string>& entries = settings.exec_prefixes;
    for (size_t k = 0; k < entries.size(); k++) {
        std::string path = candidate(entries[k], pass_prog);
        if (pass_prog.empty()) {
            std::fprintf(stderr, MSG_PATH_ENTRY, (int)k, path.c_str());
            continue;
        }
        if (plat_file_exists(path)) {
            prog_path = path;
            return true;
        }
    }
    return false;
}

// Starts the program through VEKARGZ: the arguments joined by single spaces.  Returns the
// exit status, or -1 when it could not be started.
int run_handed_over()
{
    size_t length = 1;
    for (size_t k = 1; k < arg_list.size(); k++) length += arg_list[k].size() + 1;
    char* joined = static_cast<char*>(std::malloc(length));
    if (!joined) return -1;
    char* p = joined;
    for (size_t k = 1; k < arg_list.size(); k++) {
        if (k > 1) *p++ = ' ';
        std::memcpy(p, arg_list[k].data(), arg_list[k].size());
        p += arg_list[k].size();
    }
    *p = 0;
    int status = -1;
    if (plat_set_env("VEKARGZ", joined))
        status = plat_run(prog_path, {arg_list[0], "@VEKARGZ"}, !prog_found);
    std::free(joined);
    plat_unset_env("VEKARGZ");
    return status;
}

// Would the hand-over's split at blanks change the arguments?  One that holds a blank or is
// empty would not arrive as built; the one split by design is meant to arrive in two.
bool split_changes_args()
{
    for (size_t k = 1; k < arg_list.size(); k++) {
        if (k == split_arg) continue;
        if (arg_list[k].empty() || arg_list[k].find(' ') != std::string::npos) return true;
    }
    return false;
}

}  // namespace

void start_command(const std::string& name, const char* fallback)
{
    arg_list.clear();
    arg_list.push_back(name);
    has_cmd_output = false;
    cmd_output.clear();
    split_arg = 0;

    pass_prog = name;
    prog_found = look_up();
    if (!prog_found && fallback && pass_prog != fallback) {
        pass_prog = fallback;
        prog_found = look_up();
    }
    if (!prog_found) {
        pass_prog = name;
        prog_path = name;
    }
}

const std::string& chosen_program()
{
    return pass_prog;
}

void add_arg(const std::string& text)
{
    arg_list.push_back(text);
}

void add_split_arg(const std::string& text)
{
    split_arg = arg_list.size();
    add_arg(text);
}

void add_pass_options(char letter)
{
    for (const pass_option& o : pass_options)
        if (o.pass == letter) add_arg(o.text);
}

void add_target_flag()
{
    if (settings.target == 0) add_arg("-0");
    if (settings.target == 1 || settings.target == 2) add_arg("-3");
}

void set_command_output(const std::string& name)
{
    has_cmd_output = true;
    cmd_output = name;
}

void run_command(input_file* entry)
{
    int status = 0;
    if (has_cmd_output && is_input_name(cmd_output, entry)) {
        // Never let a pass or the link write over a file it reads or the user named.
        std::fprintf(stderr, MSG_OVERWRITE, cmd_output.c_str());
        status = 1;
    } else {
        if (settings.verbose >= 1) {
            std::string echo = prog_path;
            for (size_t k = 1; k < arg_list.size(); k++) echo += " " + arg_list[k];
            echo += "\n";
            std::fputs(echo.c_str(), stderr);
        }
        if (settings.verbose >= 3) return;  // dry run: counts as success

        size_t length = prog_path.size() + 1;
        for (size_t k = 1; k < arg_list.size(); k++) length += arg_list[k].size() + 1;
        // A long command travels through VEKARGZ, unless the split there would change its
        // arguments: then it is started directly, every argument whole, where the host can
        // carry that.
        bool whole = length >= HANDOVER_LENGTH && split_changes_args();
        if (length < HANDOVER_LENGTH || whole)
            status = plat_run(prog_path, arg_list, !prog_found);
        else
            status = run_handed_over();
        if (status == PLAT_TOO_LONG && whole)
            std::fprintf(stderr, MSG_CANNOT_CARRY, prog_path.c_str());
        else if (status < 0)
            std::fprintf(stderr, MSG_CANNOT_START, prog_path.c_str());
    }
    if (status != 0) {
        if (entry) entry->kind = '~';
        settings.error_count++;
    }
}
