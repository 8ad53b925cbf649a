// kenx entry: the program name and the options pick the personality, each file argument goes
// to the walk, and the run ends with the Total row and a check that its output was written.
#include <cstdio>
#include <cstring>

#include "hexdump.h"
#include "input.h"
#include "inspect.h"
#include "kenx.h"
#include "records.h"
#include "report.h"
#include "stdout_status.h"

kenx_options options;

// Personality from the program name: the character after the last '/', or the first one.
static int personality_from_name(const char* program)
{
    if (!program) return PERS_DUMP;
    const char* slash = std::strrchr(program, '/');
    char first = slash ? slash[1] : program[0];
    if (first == 's') return PERS_SIZE;
    if (first == 'n') return PERS_NM;
    return PERS_DUMP;
}

// Every part of the program that keeps state starts the run afresh.  The object module reader
// frees each module's tables when it is done with the module, so it keeps none between runs.
static void reset_run()
{
    options = kenx_options();
    reset_walk();
    reset_totals();
    reset_dump_line();
    close_input();
}

// Reports go through one fully buffered stream; the buffer is installed before the first
// output of the process and kept for later runs in the same process.
static void buffer_stdout()
{
    static bool done = false;
    static char buffer[1 << 16];
    if (!done) {
        std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
        done = true;
    }
}

// Ends the run's output: everything buffered goes out, and a report that could not be written
// (a full disk, a file-size limit) is said on standard error, since standard output itself is
// what failed.  Status 1 then; a later run in the same process starts with a clean stream.
static int finish_output(int status)
{
    if (stdout_failed()) {
        show_output_error();
        status = 1;
    }
    std::fflush(stderr);
    return status;
}

// Options anywhere on the line; only the second character of each counts.  Returns the
// number of file arguments.
static int read_options(int argc, char** argv)
{
    int file_count = 0;
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (arg[0] != '-') {
            file_count++;
            continue;
        }
        if (arg[1] == 's') options.personality = PERS_SIZE;
        else if (arg[1] == 'n') options.personality = PERS_NM;
        else if (arg[1] == 'o') options.prefix_file_name++;
    }
    options.several_files = file_count > 1;
    return file_count;
}

int kenx_main(int argc, char** argv)
{
    buffer_stdout();
    reset_run();
    options.personality = personality_from_name(argc > 0 ? argv[0] : nullptr);
    if (read_options(argc, argv) == 0) return 1;

    if (options.personality == PERS_SIZE) print_size_heading();
    int status = 0;
    for (int i = 1; i < argc && status == 0; i++) {
        if (argv[i][0] == '-') continue;
        if (inspect_argument(argv[i]) == INSPECT_END_RUN) status = 1;
    }
    if (status == 0 && options.personality == PERS_SIZE && options.several_files)
        print_size_total();
    status = finish_output(status);
    reset_run();
    return status;
}
