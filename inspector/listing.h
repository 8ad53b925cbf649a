// Lines formatted by hand for the long listings of kenx: fixed-width fields and names go into
// a block that reaches standard output in one write when it fills and when the listing ends
// (end_listing).  Nothing else writes to standard output while a listing is open, so the lines
// keep their place among the others.
//
// A listing loop keeps its own write position (`at`, inside listing.data): listing_room makes
// room for a line, and close_listing hands the position back before the block is written.
#ifndef VEK_KENX_LISTING_H
#define VEK_KENX_LISTING_H

#include <cstddef>
#include <cstdint>
#include <cstring>

struct listing_block {
    static constexpr std::size_t SIZE = 32 * 1024;
    char data[SIZE];
    std::size_t len;
};
extern listing_block listing;  // written through the functions below only

// Writes the block to standard output and empties it.
void end_listing();

inline char* open_listing() { return listing.data + listing.len; }
inline void close_listing(char* at) { listing.len = std::size_t(at - listing.data); }

// Room for `len` bytes (at most SIZE) at `at`.  When fewer are left, the block is written
// out and the room is at its start.
inline char* listing_room(char* at, std::size_t len)
{
    if (std::size_t(listing.data + listing_block::SIZE - at) >= len) return at;
    close_listing(at);
    end_listing();
    return listing.data;
}

// Any text, however long; returns the new position.
char* put_listing(char* at, const char* text, std::size_t len);

// A 32-bit value as eight lower-case hex digits, as "%08lx" prints it: each nibble spread into
// a byte of its own, turned into its digit, and stored at once.
inline void format_hex8(char* out, std::uint32_t v)
{
    std::uint64_t x = v;
    x = ((x & 0xFFFF0000u) >> 16) | ((x & 0x0000FFFFu) << 32);  // high half first
    x = ((x & 0x0000FF000000FF00u) >> 8) | ((x & 0x000000FF000000FFu) << 16);
    x = ((x & 0x00F000F000F000F0u) >> 4) | ((x & 0x000F000F000F000Fu) << 8);
    // x now holds one nibble per byte, the first digit in the lowest byte.
    std::uint64_t letters = ((x + 0x0606060606060606u) >> 4) & 0x0101010101010101u;  // nibble > 9
    x += 0x3030303030303030u + letters * ('a' - '0' - 10);
    unsigned char bytes[8];
    for (int k = 0; k < 8; k++) bytes[k] = static_cast<unsigned char>(x >> (8 * k));
    std::memcpy(out, bytes, 8);
}

// Names are copied in words of eight bytes, so a name's text must stay readable this far
// past its NUL.
constexpr std::size_t LISTING_STRING_SLACK = 8;
// The longest name copy_short_name takes; the room at its `out` holds this many bytes.
constexpr std::size_t SHORT_NAME_LEN = 64;

// Copies a NUL-terminated text shorter than SHORT_NAME_LEN to `out` and returns its length
// without the NUL.  For a longer text it returns SHORT_NAME_LEN, with only a part copied.
inline std::size_t copy_short_name(char* out, const char* text)
{
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    constexpr std::uint64_t ONES = 0x0101010101010101u, HIGHS = 0x8080808080808080u;
    for (std::size_t done = 0; done < SHORT_NAME_LEN; done += 8) {
        std::uint64_t word;
        std::memcpy(&word, text + done, 8);
        std::memcpy(out + done, &word, 8);
        // The lowest flagged byte is the first zero byte.
        std::uint64_t zero = (word - ONES) & ~word & HIGHS;
        if (zero) return done + std::size_t(__builtin_ctzll(zero) / 8);
    }
    return SHORT_NAME_LEN;
#else
    for (std::size_t len = 0; len < SHORT_NAME_LEN; len++) {
        if (text[len] == 0) return len;
        out[len] = text[len];
    }
    return SHORT_NAME_LEN;
#endif
}

#endif
