// What kenx reports besides the listings themselves: the error codes with their texts, framed
// in the wording and on the stream of the personality, and the rows and totals of the size
// table.
#ifndef VEK_KENX_REPORT_H
#define VEK_KENX_REPORT_H

#include <cstdint>

enum kenx_error {
    ERR_CANNOT_OPEN,
    ERR_CANNOT_READ_HEADER,
    ERR_BAD_CHECKSUM,
    ERR_BAD_MAGIC,
    ERR_V7_SYMBOLS,
    ERR_BAD_SYMBOL_TABLE,
    ERR_OUT_OF_MEMORY,
    ERR_NEW_SYMBOL_TABLE,
    ERR_CANNOT_WRITE_OUTPUT,
};

// Reports `which` for the current file; always -1.
int show_error(kenx_error which);
// The report that standard output could not be written: on standard error in every
// personality, since the dump's usual stream is the one that failed.
void show_output_error();

// Size table: the heading, one row per executable or module (in the dump with a heading of
// its own), and the Total row over every row printed since reset_totals.
void print_size_heading();
void print_size_row(std::int32_t text, std::int32_t data, std::int32_t bss, const char* name,
                    const char* member);
void print_size_total();
void reset_totals();

#endif
