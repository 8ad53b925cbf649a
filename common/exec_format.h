// The executable format of the toolchain: the header that starts every linked program, the
// 16-byte symbol table entry, their constants and the derived file offsets.  The inspector reads
// it through its byte-order-aware readers; romweld and segsplit read the same fields
// little-endian.  This is the one place where the byte layout is written down.
#ifndef VEK_EXEC_FORMAT_H
#define VEK_EXEC_FORMAT_H

#include <cstdint>

// Header in file order.  The first eight bytes are single bytes; every 4-byte field after them
// is stored in the byte order that a_cpu declares.
struct exec_header {
    std::uint8_t a_magic[2];  // 0x01 0x03
    std::uint8_t a_flags;     // A_* bits
    std::uint8_t a_cpu;       // bits 2-7 processor, bits 0-1 byte order
    std::uint8_t a_hlen;      // header length; the text starts here
    std::int32_t a_text;
    std::int32_t a_data;
    std::int32_t a_bss;
    std::int32_t a_entry;
    std::int32_t a_total;
    std::int32_t a_syms;
    // Long form only: 0 when a_hlen does not cover the field whole.
    std::int32_t a_trsize;
    std::int32_t a_drsize;
    std::int32_t a_tbase;
    std::int32_t a_dbase;
};

// One symbol table entry, 16 bytes in the file.
struct exec_symbol {
    char n_name[8];  // NUL-padded; eight characters fill it with no NUL
    std::int32_t n_value;
    std::uint8_t n_sclass;  // storage class in bits 3-7, section in bits 0-2
    std::uint8_t n_numaux;
    std::uint16_t n_type;
};

constexpr std::uint8_t EXEC_MAGIC_0 = 0x01;
constexpr std::uint8_t EXEC_MAGIC_1 = 0x03;

constexpr int EXEC_SHORT_HLEN = 32;
constexpr int EXEC_LONG_HLEN = 48;
constexpr int EXEC_SYMBOL_SIZE = 16;

// File offsets of the header fields.
constexpr int EXEC_OFF_MAGIC = 0;
constexpr int EXEC_OFF_FLAGS = 2;
constexpr int EXEC_OFF_CPU = 3;
constexpr int EXEC_OFF_HLEN = 4;
constexpr int EXEC_OFF_TEXT = 8;
constexpr int EXEC_OFF_DATA = 12;
constexpr int EXEC_OFF_BSS = 16;
constexpr int EXEC_OFF_ENTRY = 20;
constexpr int EXEC_OFF_TOTAL = 24;
constexpr int EXEC_OFF_SYMS = 28;
constexpr int EXEC_OFF_TRSIZE = 32;
constexpr int EXEC_OFF_DRSIZE = 36;
constexpr int EXEC_OFF_TBASE = 40;
constexpr int EXEC_OFF_DBASE = 44;

// Offsets inside a symbol entry.
constexpr int SYM_OFF_NAME = 0;
constexpr int SYM_NAME_LEN = 8;
constexpr int SYM_OFF_VALUE = 8;
constexpr int SYM_OFF_SCLASS = 12;
constexpr int SYM_OFF_NUMAUX = 13;
constexpr int SYM_OFF_TYPE = 14;

// a_flags bits.
constexpr std::uint8_t A_UZP = 0x01;
constexpr std::uint8_t A_PAL = 0x02;
constexpr std::uint8_t A_NSYM = 0x04;  // new-format symbol table: not exec_symbol entries
constexpr std::uint8_t A_EXEC = 0x10;
constexpr std::uint8_t A_SEP = 0x20;  // data addressed on its own, from 0
constexpr std::uint8_t A_PURE = 0x40;
constexpr std::uint8_t A_TOVLY = 0x80;

// Sections, n_sclass & N_SECT.
constexpr std::uint8_t N_SECT = 0x07;
constexpr std::uint8_t N_UNDF = 0;
constexpr std::uint8_t N_ABS = 1;
constexpr std::uint8_t N_TEXT = 2;
constexpr std::uint8_t N_DATA = 3;
constexpr std::uint8_t N_BSS = 4;
constexpr std::uint8_t N_COMM = 5;

// Storage classes, n_sclass & N_CLASS.
constexpr std::uint8_t N_CLASS = 0xF8;
constexpr std::uint8_t C_NULL = 0x00;
constexpr std::uint8_t C_EXT = 0x10;
constexpr std::uint8_t C_STAT = 0x18;

// Byte-order codes, a_cpu & 3: bit 0 swaps the bytes of a 16-bit unit, bit 1 the two units of
// a 32-bit value.
constexpr int EXEC_BYTE_ORDER_MASK = 0x03;

// A 4-byte header field at `offset` exists only when the header length covers it whole.
constexpr bool exec_field_present(int hlen, int offset) { return offset + 4 <= hlen; }

// Where the parts of an executable start in the file.  Computed in 64 bits: the sizes come
// from the file and may be anything.
constexpr std::int64_t exec_text_offset(const exec_header& h) { return h.a_hlen; }
constexpr std::int64_t exec_data_offset(const exec_header& h)
{
    return std::int64_t(h.a_hlen) + h.a_text;
}
constexpr std::int64_t exec_symbol_offset(const exec_header& h)
{
    return std::int64_t(h.a_hlen) + h.a_text + h.a_data + h.a_trsize + h.a_drsize;
}
constexpr std::int32_t exec_symbol_count(const exec_header& h)
{
    return h.a_syms / EXEC_SYMBOL_SIZE;
}

// Names the dump prints.  Processor names are indexed by a_cpu >> 2; identifiers from 6 up
// have no name of their own and show as "unknown".
constexpr int EXEC_CPU_NAME_COUNT = 6;
constexpr const char* exec_cpu_names[EXEC_CPU_NAME_COUNT] = {
    "unknown", "8086", "m68k", "ns16k", "i386", "sparc",
};
constexpr const char* exec_cpu_name(std::uint8_t a_cpu)
{
    return (a_cpu >> 2) < EXEC_CPU_NAME_COUNT ? exec_cpu_names[a_cpu >> 2] : "unknown";
}

constexpr const char* exec_byte_order_names[4] = {
    "LITTLE_ENDIAN", "(2143)", "(3412)", "BIG_ENDIAN",
};

// Flag names in bit order, each with the blank the dump puts before it.
constexpr const char* exec_flag_names[8] = {
    " A_UZP", " A_PAL", " A_NSYM", " FLG-08", " A_EXEC", " A_SEP", " A_PURE", " A_TOVLY",
};

#endif
