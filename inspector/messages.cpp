// The inspector's error texts, one entry per kenx_error.  show_error frames them in the
// wording of the personality.
#include "messages.h"

#include "kenx.h"

const char* const kenx_messages[] = {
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
