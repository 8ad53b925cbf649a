// The input of kenx: the buffered reader over the open file and the readers of values in the
// file's byte order.

// 64-bit file offsets on 32-bit POSIX hosts as well.
#define _FILE_OFFSET_BITS 64
#include <cstdio>
#include <cstring>

#include "input.h"
#include "utf8_names.h"

input_buffer cur_input;
static int byte_order;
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
    input_file = open_file(path, "rb");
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
    byte_order = LITTLE_ENDIAN_ORDER;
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

void set_byte_order(int order) { byte_order = order; }

// The bytes of one value, one by one: values are short, and read_byte is inline.  Once the
// file has ended, every further read ends too.
static bool read_value_bytes(unsigned char* out, int count)
{
    for (int k = 0; k < count; k++) {
        int c = read_byte();
        if (c < 0) return false;
        out[k] = std::uint8_t(c);
    }
    return true;
}

int read_word()
{
    unsigned char b[2];
    if (!read_value_bytes(b, 2)) return -1;
    return int(decode_word(b, byte_order));
}

std::int32_t read_long()
{
    unsigned char b[4];
    if (!read_value_bytes(b, 4)) return -1;
    return std::int32_t(decode_long(b, byte_order));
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

// Copies what the buffer holds in one go; refill_input hands over the first byte of each new
// block itself.
int read_bytes(unsigned char* out, int count)
{
    int got = 0;
    while (got < count) {
        std::size_t avail = cur_input.len - cur_input.index;
        if (avail == 0) {
            int c = refill_input();
            if (c < 0) break;
            out[got++] = std::uint8_t(c);
            continue;
        }
        std::size_t n = std::size_t(count - got);
        if (n > avail) n = avail;
        std::memcpy(out + got, cur_input.data + cur_input.index, n);
        cur_input.index += n;
        got += int(n);
    }
    return got;
}
