// The dump line of kenx, and beside it the block fast path that formats whole lines of a long
// run of raw bytes straight from the input buffer into the same columns.
#include "hexdump.h"

#include <cstdio>
#include <cstring>

#include "input.h"

// Sixteen bytes per line: hex groups with an extra blank after the eighth, then the
// characters from column 50; the line is printed as ": " and its first 66 columns.
constexpr int LINE_BYTES = 16;
constexpr int HALF_LINE = 8;      // the extra blank comes after this many bytes
constexpr int CHARS_COLUMN = 50;  // where the bytes as characters start
constexpr int SHOWN_COLUMNS = 66;

// The block path's line images: ": ", the 66 columns and the newline, many lines in a row.
constexpr int LINE_START = 2;  // after ": "
constexpr int DUMP_LINE_LEN = LINE_START + SHOWN_COLUMNS + 1;
constexpr int DUMP_BLOCK_LINES = 256;

// The dump's state between calls: the line dump_byte fills and its position, and the block
// of line images, whose blanks, ": " and newlines are laid once and kept.
struct dump_state {
    char line[80];
    int line_pos;
    char block[DUMP_LINE_LEN * DUMP_BLOCK_LINES];
    bool block_ready;
};
static dump_state dump;

// Bytes that show as themselves; every other one as '.'.
static constexpr bool printable(int v) { return v >= 33 && v <= 126; }

// What a byte shows as: its two hex digits and its character.  Built at compile time: no
// start-up work and no guard for a local static.
struct dump_tables {
    char hex[256][2];
    char shown[256];
};
constexpr dump_tables make_dump_tables()
{
    dump_tables t{};
    const char hex_digits[] = "0123456789abcdef";
    for (int v = 0; v < 256; v++) {
        t.hex[v][0] = hex_digits[v >> 4];
        t.hex[v][1] = hex_digits[v & 15];
        t.shown[v] = printable(v) ? char(v) : '.';
    }
    return t;
}
constexpr dump_tables tables = make_dump_tables();

// The column of the hex digits of the line's byte `k`.
static constexpr int hex_column(int k) { return 3 * k + (k >= HALF_LINE ? 1 : 0); }

static void print_dump_line()
{
    std::fputs(": ", stdout);
    std::fwrite(dump.line, 1, SHOWN_COLUMNS, stdout);
    std::fputc('\n', stdout);
}

void reset_dump_line() { dump.line_pos = 0; }

void dump_byte(int value)
{
    if (value < 0) {
        if (dump.line_pos != 0) print_dump_line();
        dump.line_pos = 0;
        return;
    }
    if (dump.line_pos == 0) std::memset(dump.line, ' ', sizeof dump.line);
    std::memcpy(dump.line + hex_column(dump.line_pos), tables.hex[value & 0xFF], 2);
    dump.line[CHARS_COLUMN + dump.line_pos] = tables.shown[value & 0xFF];
    dump.line_pos = (dump.line_pos + 1) % LINE_BYTES;
    if (dump.line_pos == 0) print_dump_line();
}

// ---- Block path -----------------------------------------------------------------------------

// Whole lines of a long run of raw bytes skip dump_byte: each line image in the block only gets
// its hex digits and characters, the same columns that dump_byte fills.
static void format_dump_line(const unsigned char* in, char* out)
{
    for (int i = 0; i < HALF_LINE; i++) {
        std::memcpy(out + LINE_START + hex_column(i), tables.hex[in[i]], 2);
        std::memcpy(out + LINE_START + hex_column(i + HALF_LINE), tables.hex[in[i + HALF_LINE]],
                    2);
    }
    for (int i = 0; i < LINE_BYTES; i++) out[LINE_START + CHARS_COLUMN + i] = tables.shown[in[i]];
}

// With no line begun: as many whole lines of the next `count` bytes as the input buffer holds,
// straight from the buffer, many per write.  Returns the bytes it dumped, a multiple of 16.
static std::int64_t dump_buffered_lines(std::int64_t count)
{
    if (!dump.block_ready) {
        std::memset(dump.block, ' ', sizeof dump.block);
        for (int k = 0; k < DUMP_BLOCK_LINES; k++) {
            dump.block[DUMP_LINE_LEN * k] = ':';
            dump.block[DUMP_LINE_LEN * k + DUMP_LINE_LEN - 1] = '\n';
        }
        dump.block_ready = true;
    }
    std::int64_t done = 0;
    for (;;) {
        std::size_t buffered;
        const unsigned char* in = buffered_input(&buffered);
        std::size_t n = std::size_t((count - done) / LINE_BYTES);
        if (n > buffered / LINE_BYTES) n = buffered / LINE_BYTES;
        if (n > std::size_t(DUMP_BLOCK_LINES)) n = DUMP_BLOCK_LINES;
        if (n == 0) return done;
        for (std::size_t k = 0; k < n; k++)
            format_dump_line(in + LINE_BYTES * k, dump.block + DUMP_LINE_LEN * k);
        std::fwrite(dump.block, 1, DUMP_LINE_LEN * n, stdout);
        skip_buffered_input(LINE_BYTES * n);
        done += std::int64_t(LINE_BYTES * n);
    }
}

// ---- A run of raw bytes ---------------------------------------------------------------------

// Every byte goes to dump_byte, except the whole lines the block path takes at each line start.
// A line that runs across the end of the input buffer goes byte by byte, which also refills
// the buffer.
bool dump_bytes_from_file(std::int64_t count)
{
    for (std::int64_t i = 0; i < count; i++) {
        if (dump.line_pos == 0) {
            i += dump_buffered_lines(count - i);
            if (i == count) break;
        }
        int c = read_byte();
        if (c < 0) {
            dump_byte(-1);
            return false;
        }
        dump_byte(c);
    }
    dump_byte(-1);
    return true;
}
