// The hex/ASCII dump of kenx: sixteen bytes per line, hex groups with an extra blank after the
// eighth, then the bytes as characters.
#ifndef VEK_KENX_HEXDUMP_H
#define VEK_KENX_HEXDUMP_H

#include <cstdint>

// A value of 0-255 adds a byte to the line; -1 prints the line begun, if any.
void dump_byte(int value);
void reset_dump_line();
// Hands up to `count` bytes from the current input position to the dump, then prints the
// partial line.  Returns false when the file ended first.
bool dump_bytes_from_file(std::int64_t count);

#endif
