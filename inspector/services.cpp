// Services of the inspector: program-wide state, the buffered input and its readers, the
// error report, the dump line and the size table rows.

// 64-bit file offsets on 32-bit POSIX hosts as well.
#define _FILE_OFFSET_BITS 64
#include <cstdio>
#include <cstring>

#include "kenx.h"
#include "messages.h"

int personality;
bool several_files;
int prefix_file_name;
const char* cur_name;
std::int64_t member_base;
int byte_order;
int module_count;
std::int32_t total_text, total_data, total_bss;
std::int32_t file_text, file_data, file_bss;

// ---- Input ----------------------------------------------------------------------------------

input_buffer cur_input;
static std::FILE* input_file;
static std::int64_t file_pos;  // where the file itself stands; -1 when unknown
static bool input_at_end;      // the last refill found nothing at this position

// Positions the file at a 64-bit offset; the plain fseek takes a long, which has 32 bits on
// the Windows host.
static bool seek_file(std::int64_t pos)
{
#ifdef _WIN32
    return _fseeki64(input_file, pos, SEEK_SET) == 0;
#else
    return fseeko(input_file, off_t(pos), SEEK_SET) == 0;
#endif
}

static void reset_input_buffer(std::int64_t pos)
{
    cur_input.start = pos;
    cur_input.len = 0;
    cur_input.index = 0;
    input_at_end = false;
}

bool open_input(const char* path)
{
    close_input();
    input_file = std::fopen(path, "rb");
    if (!input_file) return false;
    // Reading goes through cur_input's buffer; a second one in stdio would only copy.
    std::setvbuf(input_file, nullptr, _IONBF, 0);
    file_pos = 0;
    reset_input_buffer(0);
    return true;
}

void close_input()
{
    if (input_file) std::fclose(input_file);
    input_file = nullptr;
    file_pos = -1;
    reset_input_buffer(0);
}

void seek_input(std::int64_t pos)
{
    std::int64_t end = cur_input.start + std::int64_t(cur_input.len);
    if (pos >= cur_input.start && pos <= end) {
        cur_input.index = std::size_t(pos - cur_input.start);
        return;
    }
    reset_input_buffer(pos);
}

std::int64_t input_pos() { return cur_input.start + std::int64_t(cur_input.index); }

// Reads the next block.  A position before the start, a failed seek and a read error all
// read as the end of the file.
int refill_input()
{
    std::int64_t next = cur_input.start + std::int64_t(cur_input.len);
    if (input_at_end && cur_input.len == 0) return -1;
    reset_input_buffer(next);
    input_at_end = true;
    if (next < 0 || !input_file) return -1;
    if (file_pos != next) {
        file_pos = -1;
        if (!seek_file(next)) return -1;
        file_pos = next;
    }
    std::size_t n = std::fread(cur_input.data, 1, input_buffer::SIZE, input_file);
    if (n == 0) {
        std::clearerr(input_file);
        return -1;
    }
    input_at_end = false;
    file_pos = next + std::int64_t(n);
    cur_input.len = n;
    return cur_input.data[cur_input.index++];
}

// ---- Readers --------------------------------------------------------------------------------

int read_word()
{
    int first = read_byte();
    int second = read_byte();
    if (first < 0 || second < 0) return -1;
    return (byte_order & 1) ? first * 256 + second : first + second * 256;
}

std::int32_t read_long()
{
    int first = read_word();
    int second = read_word();
    if (first < 0 || second < 0) return -1;
    std::uint32_t low = std::uint32_t((byte_order & 2) ? second : first);
    std::uint32_t high = std::uint32_t((byte_order & 2) ? first : second);
    return std::int32_t(low | (high << 16));
}

std::int32_t read_sized(int code)
{
    switch (code) {
    case 0: return 0;
    case 1: return read_byte();
    case 2: return read_word();
    case 3: return read_long();
    default: return -1;
    }
}

int read_bytes(unsigned char* out, int count)
{
    int got = 0;
    while (got < count) {
        int c = read_byte();
        if (c < 0) break;
        out[got++] = std::uint8_t(c);
    }
    return got;
}

// ---- Error report ---------------------------------------------------------------------------

int show_error(kenx_error which)
{
    const char* message = kenx_messages[which];
    // Reports wait in a large buffer; empty it first, so that a report and the lines before
    // it keep their order when both streams go to one place.  Errors are rare: this costs
    // nothing on a long listing.
    if (personality != PERS_DUMP) std::fflush(stdout);
    if (personality == PERS_NM)
        std::fprintf(stderr, "nm: %s: %s\n", cur_name, message);
    else if (personality == PERS_SIZE)
        std::fprintf(stderr, "size: %s: %s\n", cur_name, message);
    else
        std::printf("Error: %s\n", message);
    return -1;
}

void show_output_error()
{
    const char* message = kenx_messages[ERR_CANNOT_WRITE_OUTPUT];
    if (personality == PERS_NM)
        std::fprintf(stderr, "nm: standard output: %s\n", message);
    else if (personality == PERS_SIZE)
        std::fprintf(stderr, "size: standard output: %s\n", message);
    else
        std::fprintf(stderr, "Error: %s\n", message);
}

// ---- Dump line ------------------------------------------------------------------------------

// Sixteen bytes per line: hex groups with an extra blank after the eighth, then the
// characters from column 50; the line is printed as its first 66 columns.
static char dump_line[80];
static int line_pos;

static void print_dump_line()
{
    std::fputs(": ", stdout);
    std::fwrite(dump_line, 1, 66, stdout);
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
    int column = 3 * line_pos + (line_pos >= 8 ? 1 : 0);
    dump_line[column] = hex_digits[(value >> 4) & 15];
    dump_line[column + 1] = hex_digits[value & 15];
    dump_line[50 + line_pos] = (value >= 33 && value <= 126) ? char(value) : '.';
    line_pos = (line_pos + 1) % 16;
    if (line_pos == 0) {
        print_dump_line();
        std::memset(dump_line, ' ', sizeof dump_line);
    }
}

// Whole lines of a long run of raw bytes skip dump_byte: a block of line images keeps its
// blanks, ": " and newline in place, and each line only gets its hex digits and characters,
// the same columns that dump_byte fills.
constexpr int DUMP_LINE_LEN = 2 + 66 + 1;
constexpr int DUMP_BLOCK_LINES = 256;

struct dump_tables {
    char hex[256][2];
    char shown[256];
    dump_tables()
    {
        static const char hex_digits[] = "0123456789abcdef";
        for (int v = 0; v < 256; v++) {
            hex[v][0] = hex_digits[v >> 4];
            hex[v][1] = hex_digits[v & 15];
            shown[v] = (v >= 33 && v <= 126) ? char(v) : '.';
        }
    }
};

static void format_dump_line(const unsigned char* in, char* out)
{
    static const dump_tables tables;
    for (int i = 0; i < 8; i++) {
        std::memcpy(out + 2 + 3 * i, tables.hex[in[i]], 2);
        std::memcpy(out + 2 + 3 * i + 25, tables.hex[in[i + 8]], 2);
    }
    for (int i = 0; i < 16; i++) out[2 + 50 + i] = tables.shown[in[i]];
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
    while (whole && line_pos == 0 && count >= 16) {
        std::size_t avail = (cur_input.len - cur_input.index) / 16;
        if (avail == 0) {
            for (int i = 0; i < 16 && whole; i++) {
                int c = read_byte();
                if (c < 0) whole = false;
                else dump_byte(c);
            }
            count -= 16;
            continue;
        }
        std::size_t n = std::size_t(count / 16);
        if (n > avail) n = avail;
        if (n > std::size_t(DUMP_BLOCK_LINES)) n = DUMP_BLOCK_LINES;
        const unsigned char* in = cur_input.data + cur_input.index;
        for (std::size_t k = 0; k < n; k++)
            format_dump_line(in + 16 * k, lines + DUMP_LINE_LEN * k);
        std::fwrite(lines, 1, DUMP_LINE_LEN * n, stdout);
        cur_input.index += 16 * n;
        count -= std::int64_t(16 * n);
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

// ---- Size table -----------------------------------------------------------------------------

void print_size_heading() { std::fputs("text\tdata\tbss\tdec\thex\tfilename\n", stdout); }

void print_size_row(std::int32_t text, std::int32_t data, std::int32_t bss, const char* name,
                    const char* member)
{
    std::int32_t sum = add32(add32(text, data), bss);
    std::printf("%ld\t%ld\t%ld\t%ld\t%lx\t", long(text), long(data), long(bss), long(sum),
                hex32(sum));
    if (member)
        std::printf("%s(%s)\n", name, member);
    else
        std::printf("%s\n", name);
}

void add_to_totals(std::int32_t text, std::int32_t data, std::int32_t bss)
{
    total_text = add32(total_text, text);
    total_data = add32(total_data, data);
    total_bss = add32(total_bss, bss);
}
