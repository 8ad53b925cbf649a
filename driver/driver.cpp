// The records every step of a run shares, their adders, the run's status, and the two early
// ends of a run.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver.h"
#include "messages.h"

std::vector<input_file> input_files;
std::vector<pass_option> pass_options;

namespace {

run_status status;

}  // namespace

const run_status& run = status;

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
