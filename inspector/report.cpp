// The error report of kenx and the size table.
#include "report.h"

#include <cstdio>

#include "records.h"

// One text per kenx_error.
static const char* const kenx_messages[] = {
    "Cannot open file",                          // ERR_CANNOT_OPEN
    "Cannot read object header",                 // ERR_CANNOT_READ_HEADER
    "Bad header checksum",                       // ERR_BAD_CHECKSUM
    "Bad magic number",                          // ERR_BAD_MAGIC
    "Symbol table not supported for v7",         // ERR_V7_SYMBOLS
    "Bad symbol table",                          // ERR_BAD_SYMBOL_TABLE
    "Out of memory",                             // ERR_OUT_OF_MEMORY
    "Executable has new format symbol table.\n", // ERR_NEW_SYMBOL_TABLE: ends in its own newline
    "Cannot write output",                       // ERR_CANNOT_WRITE_OUTPUT
};
static_assert(sizeof kenx_messages / sizeof kenx_messages[0] == ERR_CANNOT_WRITE_OUTPUT + 1,
              "one text per kenx_error");

// The sums of every size row of the run.
static std::int32_t total_text, total_data, total_bss;

// A report in the frame of the personality: "nm: " or "size: " and what it concerns on
// standard error, or "Error: " and the text alone on `dump_stream` in the dump.
static void put_report(const char* subject, kenx_error which, std::FILE* dump_stream)
{
    const char* message = kenx_messages[which];
    if (options.personality == PERS_NM)
        std::fprintf(stderr, "nm: %s: %s\n", subject, message);
    else if (options.personality == PERS_SIZE)
        std::fprintf(stderr, "size: %s: %s\n", subject, message);
    else
        std::fprintf(dump_stream, "Error: %s\n", message);
}

int show_error(kenx_error which)
{
    // Reports wait in a large buffer; empty it first, so that a report and the lines before
    // it keep their order when both streams go to one place.  Errors are rare: this costs
    // nothing on a long listing.
    if (options.personality != PERS_DUMP) std::fflush(stdout);
    put_report(cur_file.name, which, stdout);
    return -1;
}

void show_output_error() { put_report("standard output", ERR_CANNOT_WRITE_OUTPUT, stderr); }

void print_size_heading() { std::fputs("text\tdata\tbss\tdec\thex\tfilename\n", stdout); }

static void print_size_figures(std::int32_t text, std::int32_t data, std::int32_t bss)
{
    std::int32_t sum = add32(add32(text, data), bss);
    std::printf("%ld\t%ld\t%ld\t%ld\t%lx\t", long(text), long(data), long(bss), long(sum),
                hex32(sum));
}

void print_size_row(std::int32_t text, std::int32_t data, std::int32_t bss, const char* name,
                    const char* member)
{
    if (options.personality == PERS_DUMP) print_size_heading();
    print_size_figures(text, data, bss);
    if (member)
        std::printf("%s(%s)\n", name, member);
    else
        std::printf("%s\n", name);
    total_text = add32(total_text, text);
    total_data = add32(total_data, data);
    total_bss = add32(total_bss, bss);
}

void print_size_total()
{
    print_size_figures(total_text, total_data, total_bss);
    std::fputs("Total\n", stdout);
}

void reset_totals() { total_text = total_data = total_bss = 0; }
