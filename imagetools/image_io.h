// What romweld and segsplit do alike: the messages they share, word for word; the header check
// and the fields they read, little-endian whatever the processor byte says; the copy of a
// segment through one small buffer; file offsets limited to what a signed 32-bit offset can
// express; and the end of a run.
#ifndef VEK_IMAGETOOLS_IMAGE_IO_H
#define VEK_IMAGETOOLS_IMAGE_IO_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "exec_format.h"
#include "stdout_status.h"

constexpr char MSG_OPEN_INPUT[] = "Cannot open input file";
constexpr char MSG_SHORT_HEADER[] = "Incomplete executable header";
constexpr char MSG_BAD_MAGIC[] = "Input file has bad magic number";
constexpr char MSG_OPEN_OUTPUT[] = "Cannot open output file";
constexpr char MSG_OVERWRITE[] = "Output file would overwrite an input file";
constexpr char MSG_READ_SEGMENT[] = "Error reading segment from executable";
constexpr char MSG_WRITE_OUTPUT[] = "Error writing output file";
constexpr char MSG_WRITE_STDOUT[] = "Error writing standard output";

constexpr std::int64_t MAX_FILE_OFFSET = 0x7FFFFFFF;
constexpr std::size_t COPY_BUFFER_SIZE = 1024;

inline std::int32_t get_le32(const unsigned char* p)
{
    return std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                        std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
}

inline unsigned get_le16(const unsigned char* p) { return unsigned(p[0] | p[1] << 8); }

// The fields of the 32-byte header that the image tools use.
struct image_header {
    std::uint8_t a_flags;
    std::uint8_t a_hlen;
    std::int32_t a_text;
    std::int32_t a_data;
    std::int32_t a_bss;
    std::uint16_t total_low;  // low 16 bits of a_total: room reserved from the data start
    std::int32_t a_syms;
};

// Reads the short header from the start of `in` through `raw` (EXEC_SHORT_HLEN bytes at least)
// into `h`.  Returns nullptr, or the message of the failure.
inline const char* read_image_header(std::FILE* in, unsigned char* raw, image_header& h)
{
    if (std::fread(raw, 1, EXEC_SHORT_HLEN, in) != std::size_t(EXEC_SHORT_HLEN))
        return MSG_SHORT_HEADER;
    if (raw[EXEC_OFF_MAGIC] != EXEC_MAGIC_0 || raw[EXEC_OFF_MAGIC + 1] != EXEC_MAGIC_1)
        return MSG_BAD_MAGIC;
    h.a_flags = raw[EXEC_OFF_FLAGS];
    h.a_hlen = raw[EXEC_OFF_HLEN];
    h.a_text = get_le32(raw + EXEC_OFF_TEXT);
    h.a_data = get_le32(raw + EXEC_OFF_DATA);
    h.a_bss = get_le32(raw + EXEC_OFF_BSS);
    h.total_low = std::uint16_t(get_le16(raw + EXEC_OFF_TOTAL));
    h.a_syms = get_le32(raw + EXEC_OFF_SYMS);
    return nullptr;
}

// A seek that a 32-bit file offset cannot express fails like a refused one, on every host.
inline bool seek_to(std::FILE* f, std::int64_t offset)
{
    return offset >= 0 && offset <= MAX_FILE_OFFSET && std::fseek(f, long(offset), SEEK_SET) == 0;
}

// Copies `count` bytes from the current position of `in` to that of `out` through `buffer`
// (COPY_BUFFER_SIZE bytes).  `at` is the output offset; it moves on with every byte written,
// and no byte goes beyond the largest offset.  Returns nullptr, or the message of the failure.
inline const char* copy_bytes(std::FILE* in, std::FILE* out, unsigned char* buffer,
                              std::int64_t count, std::int64_t& at)
{
    while (count > 0) {
        std::size_t want = count < std::int64_t(COPY_BUFFER_SIZE) ? std::size_t(count)
                                                                  : COPY_BUFFER_SIZE;
        std::size_t got = std::fread(buffer, 1, want, in);
        if (got == 0) return MSG_READ_SEGMENT;
        if (at + std::int64_t(got) > MAX_FILE_OFFSET + 1) return MSG_WRITE_OUTPUT;
        if (std::fwrite(buffer, 1, got, out) != got) return MSG_WRITE_OUTPUT;
        at += std::int64_t(got);
        count -= std::int64_t(got);
    }
    return nullptr;
}

// Ends a run: closes the image or segment file and the executable that it left open, then
// checks standard output.  True when standard output could not take what the run wrote.
inline bool end_image_run(std::FILE*& input, std::FILE*& output)
{
    if (output) std::fclose(output);
    if (input) std::fclose(input);
    output = input = nullptr;
    return stdout_failed();
}

#endif
