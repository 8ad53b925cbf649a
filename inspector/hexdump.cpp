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
constexpr int SECOND_HALF_COLUMN = 3 * HALF_LINE + 1;  // hex of byte 8

static char dump_line[80];
static int line_pos;

// Bytes that show as themselves; every other one as '.'.
static constexpr bool printable(int v) { return v >= 33 && v <= 126; }

static void print_dump_line()
{
    std::fputs(": ", stdout);
    std::fwrite(dump_line, 1, SHOWN_COLUMNS, stdout);
    std::fputc('\n', stdout);
}

void reset_dump_line() { line_pos = 0; }

void dump_byte(int value)
{
    static const char hex_digits[] = "0123456789abcdef";
    if (value < 0) {
        if (line_pos != 0) print_dump_line();
        line_pos = 0;
        return;
    }
    if (line_pos == 0) std::memset(dump_line, ' ', sizeof dump_line);
    int column = 3 * line_pos + (line_pos >= HALF_LINE ? 1 : 0);
    dump_line[column] = hex_digits[(value >> 4) & 15];
    dump_line[column + 1] = hex_digits[value & 15];
    dump_line[CHARS_COLUMN + line_pos] = printable(value) ? char(value) : '.';
    line_pos = (line_pos + 1) % LINE_BYTES;
    if (line_pos == 0) {
        print_dump_line();
        std::memset(dump_line, ' ', sizeof dump_line);
    }
}

// Whole lines of a long run of raw bytes skip dump_byte: a block of line images keeps its
// blanks, ": " and newline in place, and each line only gets its hex digits and characters,
// the same columns that dump_byte fills.
constexpr int LINE_START = 2;  // after ": "
constexpr int DUMP_LINE_LEN = LINE_START + SHOWN_COLUMNS + 1;
constexpr int DUMP_BLOCK_LINES = 256;

struct dump_tables {
    char hex[256][2];
    char shown[256];
};

// Built at compile time: no start-up work and no guard for a local static.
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

static void format_dump_line(const unsigned char* in, char* out)
{
    for (int i = 0; i < HALF_LINE; i++) {
        std::memcpy(out + LINE_START + 3 * i, tables.hex[in[i]], 2);
        std::memcpy(out + LINE_START + SECOND_HALF_COLUMN + 3 * i, tables.hex[in[i + HALF_LINE]], 2);
    }
    for (int i = 0; i < LINE_BYTES; i++) out[LINE_START + CHARS_COLUMN + i] = tables.shown[in[i]];
}

bool dump_bytes_from_file(std::int64_t count)
{
    static char lines[DUMP_LINE_LEN * DUMP_BLOCK_LINES];
    static bool lines_ready = false;
    if (!lines_ready) {
        std::memset(lines, ' ', sizeof lines);
        for (int k = 0; k < DUMP_BLOCK_LINES; k++) {
            lines[DUMP_LINE_LEN * k] = ':';
            lines[DUMP_LINE_LEN * k + DUMP_LINE_LEN - 1] = '\n';
        }
        lines_ready = true;
    }
    bool whole = true;
    // Whole lines straight from the input buffer, many per write.  A line that runs across
    // the end of the buffer goes byte by byte, which also refills the buffer.
    while (whole && line_pos == 0 && count >= LINE_BYTES) {
        std::size_t buffered;
        const unsigned char* in = buffered_input(&buffered);
        std::size_t avail = buffered / LINE_BYTES;
        if (avail == 0) {
            for (int i = 0; i < LINE_BYTES && whole; i++) {
                int c = read_byte();
                if (c < 0) whole = false;
                else dump_byte(c);
            }
            count -= LINE_BYTES;
            continue;
        }
        std::size_t n = std::size_t(count / LINE_BYTES);
        if (n > avail) n = avail;
        if (n > std::size_t(DUMP_BLOCK_LINES)) n = DUMP_BLOCK_LINES;
        for (std::size_t k = 0; k < n; k++)
            format_dump_line(in + LINE_BYTES * k, lines + DUMP_LINE_LEN * k);
        std::fwrite(lines, 1, DUMP_LINE_LEN * n, stdout);
        skip_buffered_input(LINE_BYTES * n);
        count -= std::int64_t(LINE_BYTES * n);
    }
    // The last partial line, or everything after a line was begun elsewhere.
    for (std::int64_t i = 0; whole && i < count; i++) {
        int c = read_byte();
        if (c < 0) whole = false;
        else dump_byte(c);
    }
    dump_byte(-1);
    return whole;
}

