// The input of kenx: one file at a time, read through a large buffer; the readers of 8-, 16-
// and 32-bit values in the byte order set for the file; and the decoding of those values,
// which the fast paths that read straight out of the buffer share.  Positions are 64-bit so
// that members deep inside big archives are reached without overflow; a position before the
// start of the file reads as end of file.
#ifndef VEK_KENX_INPUT_H
#define VEK_KENX_INPUT_H

#include <cstddef>
#include <cstdint>

bool open_input(const char* path);
void close_input();  // also back to LITTLE_ENDIAN_ORDER
void seek_input(std::int64_t pos);
std::int64_t input_pos();
int refill_input();  // the slow path of read_byte

struct input_buffer {
    static constexpr std::size_t SIZE = 64 * 1024;
    // Bytes past the end that may be read (never used): readers that copy in words may read
    // a little beyond the last byte they need.
    static constexpr std::size_t SLACK = 8;
    unsigned char data[SIZE + SLACK];
    std::size_t len;    // valid bytes in data
    std::size_t index;  // next byte to hand out
    std::int64_t start; // file position of data[0]
};
extern input_buffer cur_input;  // written by input.cpp and the inline readers below only

// Byte order of the values read: bit 0 high byte first within a 16-bit unit, bit 1 high unit
// first within a 32-bit value.  Object modules are always little-endian; an executable's
// header names its order.
constexpr int LITTLE_ENDIAN_ORDER = 0;
void set_byte_order(int order);

// The decoding of every 16- and 32-bit value kenx reads, from bytes in the given order.  The
// readers below decode through it, and so do readers that take values straight out of the
// buffer.
constexpr std::uint32_t decode_word(const unsigned char* p, int order)
{
    return (order & 1) ? std::uint32_t(p[0]) << 8 | p[1] : std::uint32_t(p[1]) << 8 | p[0];
}
constexpr std::uint32_t decode_long(const unsigned char* p, int order)
{
    std::uint32_t first = decode_word(p, order);
    std::uint32_t second = decode_word(p + 2, order);
    return (order & 2) ? first << 16 | second : second << 16 | first;
}

// Readers.  Values are signed 32-bit; -1 marks the end of the file.
inline int read_byte()
{
    if (cur_input.index < cur_input.len) return cur_input.data[cur_input.index++];
    return refill_input();
}
int read_word();
std::int32_t read_long();  // -1 when the file ends inside the value
std::int32_t read_sized(int code);  // by size code: 0 none (0), 1 byte, 2 word, 3 long
int read_bytes(unsigned char* out, int count);  // number of bytes actually read

// For readers that take many bytes at once: the bytes the buffer holds from the current
// position on, and the step over those they took.
inline const unsigned char* buffered_input(std::size_t* count)
{
    *count = cur_input.len - cur_input.index;
    return cur_input.data + cur_input.index;
}
inline void skip_buffered_input(std::size_t count) { cur_input.index += count; }

#endif
