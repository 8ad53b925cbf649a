// The records every step of a run shares, their adders, the run's status, and the two early
// ends of a run.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver.h"
#include "messages.h"
#include "stdout_status.h"

std::vector<input_file> input_files;

namespace {

std::vector<pass_option> option_list;  // pass_options, written by the adders below
run_status status;

void append_option(const std::string& text, char pass)
{
    option_list.push_back(pass_option{text, pass});
}

}  // namespace

const std::vector<pass_option>& pass_options = option_list;
const run_status& run = status;

void usage(bool bad_argument)
{
    const char* name = settings.prog_name.c_str();
    if (settings.verbose >= VERBOSE_ECHO) {
        // A version request; a command line with a bad argument still fails.
        std::printf(MSG_VERSION, name, VEK_VERSION_TEXT);
        std::printf(MSG_USAGE, name);
        if (stdout_failed()) fatal(MSG_WRITE_STDOUT);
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

// The adders, one for each pass letter.
void add_preprocessor_option(const std::string& text) { append_option(text, FOR_PREPROCESSORS); }
void add_c_option(const std::string& text) { append_option(text, FOR_C_PASSES); }
void add_compiler_option(const std::string& text) { append_option(text, FOR_COMPILER); }
void add_oldify_option(const std::string& text) { append_option(text, FOR_OLDIFY); }
void add_optimizer_option(const std::string& text) { append_option(text, FOR_OPTIMIZER); }
void add_assembler_option(const std::string& text) { append_option(text, FOR_ASSEMBLER); }
void add_linker_option(const std::string& text) { append_option(text, FOR_LINKER); }

// The predefined macros of the model and of -ansi lead the preprocessors' options.
void add_macro_at_front(const std::string& text)
{
    option_list.insert(option_list.begin(), pass_option{text, FOR_PREPROCESSORS});
}

bool is_one_of(char c, const char* set)
{
    return c != 0 && std::strchr(set, c) != nullptr;
}
