// The object module format of the toolchain: the module header, the symbol table entry and its
// type word, and the byte-code stream.  All fields are little-endian.  This is the one place
// where the byte layout is written down; the reader and printers are in object_module.cpp.
#ifndef VEK_KENX_OBJECT_FORMAT_H
#define VEK_KENX_OBJECT_FORMAT_H

#include <cstddef>
#include <cstdint>

constexpr int SEGMENTS = 16;
constexpr int SIZE_CODE_BYTES = 4;  // two bits per segment: the width of its size

struct module_header {
    std::int32_t byte_pos;  // byte code offset from the start of the file or member
    std::int32_t bin_len;
    std::int32_t string_len;
    std::int32_t version;  // high byte major, low byte minor
    std::int32_t seg_size[SEGMENTS];
    std::int32_t sym_count;  // -1 when the file ended before it
};

struct obj_symbol {
    std::int32_t name_offset;
    std::int32_t flags;  // low 14 bits: sym_type; bits 14-15: size code of value
    std::int32_t value;
};

// The type word, flags AND SYM_TYPE_MASK: the segment in bits 0-3, then flag bits.  A type word
// with neither SYM_IMPORT nor SYM_EXPORT is a local symbol.
constexpr std::int32_t SYM_TYPE_MASK = 0x3FFF;
constexpr std::int32_t SYM_SEGMENT_MASK = 0x000F;
constexpr std::int32_t SYM_ABSOLUTE = 0x0010;
constexpr std::int32_t SYM_IMPORT = 0x0040;
constexpr std::int32_t SYM_EXPORT = 0x0080;
constexpr std::int32_t SYM_NOTE_N = 0x0100;
constexpr std::int32_t SYM_COMMON = 0x2000;
constexpr std::int32_t SYM_KIND_MASK = SYM_TYPE_MASK & ~SYM_SEGMENT_MASK;  // all but the segment

// Segments that the listings name: text, data, and the one of symbols defined elsewhere.
constexpr std::int32_t SEG_TEXT = 0;
constexpr std::int32_t SEG_DATA = 3;
constexpr std::int32_t SEG_UNDEFINED = 15;

constexpr std::int32_t SYM_UNDEFINED = SYM_IMPORT | SEG_UNDEFINED;
constexpr std::int32_t SYM_IMPORT_COMMON = SYM_IMPORT | SEG_DATA;
constexpr std::int32_t SYM_LOCAL_COMMON = SYM_COMMON | SEG_DATA;

// An entry: name offset, flags, then a value of 0, 1, 2 or 4 bytes as the size code says.
constexpr int SYM_SIZE_CODE_SHIFT = 14;
constexpr int SYM_ENTRY_HEAD = 4;  // name offset and flags, a word each
constexpr std::uint32_t VALUE_MASK[4] = {0, 0xFF, 0xFFFF, 0xFFFFFFFF};  // by size code
constexpr std::size_t SYM_ENTRY_MAX = SYM_ENTRY_HEAD + 4;

// The byte-code stream: one opcode byte, its range telling what follows.
constexpr int OP_END = 0x00;
constexpr int OP_SKIP = 0x10;       // + size code of the count
constexpr int OP_SEGMENT = 0x20;    // + segment
constexpr int OP_UNKNOWN = 0x30;
constexpr int OP_RAW = 0x40;        // + count of raw bytes, 0 meaning 64
constexpr int OP_SEG_RELOC = 0x80;  // + flags and segment
constexpr int OP_SYM_RELOC = 0xC0;  // + flags and size code of the offset
constexpr int RAW_MAX = 64;
constexpr int OP_LOW = 0x0F;          // size code, segment
constexpr int RELOC_PC = 0x20;        // relative to the program counter
constexpr int RELOC_UNSURE = 0x10;    // segment relocation: shown as "+?"
constexpr int RELOC_BAD_BITS = 0x18;  // symbol relocation: must be clear
constexpr int RELOC_WORD_INDEX = 0x04;
constexpr int RELOC_OFFSET_CODE = 0x03;
constexpr int RELOC_SIZE_MAX = 3;

#endif
