// Reading and seeking as both image tools do it: header fields little-endian whatever the
// processor byte says, and file offsets limited to what a signed 32-bit offset can express.
#ifndef VEK_IMAGETOOLS_IMAGE_IO_H
#define VEK_IMAGETOOLS_IMAGE_IO_H

#include <cstdint>
#include <cstdio>

constexpr std::int64_t MAX_FILE_OFFSET = 0x7FFFFFFF;

inline std::int32_t get_le32(const unsigned char* p)
{
    return std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                        std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
}

// The low 16 bits of a_total, bytes 24 and 25 of the header.
inline unsigned get_le16(const unsigned char* p) { return unsigned(p[0] | p[1] << 8); }

// A seek that a 32-bit file offset cannot express fails like a refused one, on every host.
inline bool seek_to(std::FILE* f, std::int64_t offset)
{
    return offset >= 0 && offset <= MAX_FILE_OFFSET && std::fseek(f, long(offset), SEEK_SET) == 0;
}

#endif
