// The records every step of a run shares, their adders, and the two early ends of a run.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "driver.h"
#include "messages.h"

std::vector<input_file> input_files;
std::vector<pass_option> pass_options;

namespace {

run_status status;

void out_of_memory()
{
    fatal(MSG_NO_MEMORY);
}

}  // namespace

const run_status& run = status;

void install_memory_handler()
{
    // Every allocation of the driver that fails ends the run with the same message.
    std::set_new_handler(out_of_memory);
}

void usage(bool bad_argument)
{
    const char* name = settings.prog_name.c_str();
    if (settings.verbose) {
        // A version request; a command line with a bad argument still fails.
        std::printf(MSG_VERSION, name, VEK_VERSION_TEXT);
        std::printf(MSG_USAGE, name);
        std::exit(bad_argument ? 1 : 0);
    }
    std::fprintf(stderr, MSG_USAGE, name);
    std::exit(1);
}

void fatal(const char* message)
{
    std::fprintf(stderr, MSG_FATAL, settings.prog_name.c_str(), message);
    std::exit(1);
}

void note_failure()
{
    status.error_count++;
}

std::string concat(const std::string& a, const std::string& b)
{
    return a + b;
}

void add_input(const std::string& name, char kind)
{
    input_file f;
    f.name = name;
    f.file = name;
    f.base = name;
    if (kind) {
        f.kind = kind;
    } else {
        // A suffix of exactly one character gives the kind; anything else is for the linker.
        size_t dot = name.rfind('.');
        if (dot != std::string::npos && name.size() >= 2 && dot == name.size() - 2) {
            f.kind = name.back();
            f.base = name.substr(0, dot);
        } else {
            f.kind = 'o';
        }
    }
    input_files.push_back(f);
}

void append_option(const std::string& text, char pass)
{
    pass_options.push_back(pass_option{text, pass});
}

void prepend_option(const std::string& text, char pass)
{
    pass_options.insert(pass_options.begin(), pass_option{text, pass});
}

bool is_one_of(char c, const char* set)
{
    return c != 0 && std::strchr(set, c) != nullptr;
}
