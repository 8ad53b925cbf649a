// Small helpers for tests that build their input files byte by byte.
#ifndef VEK_TESTS_FIXTURES_H
#define VEK_TESTS_FIXTURES_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using bytes = std::vector<std::uint8_t>;

// Appenders.  `order` is a byte-order code as in a_cpu: bit 0 high byte first within a 16-bit
// unit, bit 1 high unit first within a 32-bit value; 0 is little-endian.
void put_u8(bytes& b, unsigned v);
void put_u16(bytes& b, unsigned v, int order = 0);
void put_u32(bytes& b, std::uint32_t v, int order = 0);
void put_text(bytes& b, const std::string& s);             // the characters, no terminator
void put_name(bytes& b, const std::string& s, size_t width);  // NUL-padded to width
void put_fill(bytes& b, size_t count, std::uint8_t v);
void put_bytes(bytes& b, const bytes& more);

// A run of `count` bytes whose values say where they come from (seed + i, modulo 256).
bytes pattern(size_t count, unsigned seed);

// Executable header in the short (32) or long (48) form; `order` as above.
struct exec_fields {
    unsigned flags = 0, cpu = 0x04, hlen = 32;
    std::uint32_t text = 0, data = 0, bss = 0, entry = 0, total = 0, syms = 0;
    std::uint32_t trsize = 0, drsize = 0, tbase = 0, dbase = 0;
};
bytes exec_header_bytes(const exec_fields& f);
bytes exec_symbol_bytes(const std::string& name, std::uint32_t value, unsigned sclass,
                        unsigned numaux = 0, unsigned type = 0, int order = 0);

// An archive as an archiver lays it out: the magic line, then per member a 60-byte header
// with the 16-byte name field as given (blank-padded) and the size field as given (the decimal
// length of the data when empty), the data, and the even padding.
struct ar_member {
    ar_member(std::string n, bytes d, std::string size = "")
        : name(std::move(n)), data(std::move(d)), size_field(std::move(size)) {}
    std::string name;
    bytes data;
    std::string size_field;
};
bytes archive_bytes(const std::vector<ar_member>& members);

// Files, by names in UTF-8 on every host.
std::string make_temp_dir(const std::string& tag);  // a fresh, empty directory
void remove_tree(const std::string& dir);
void make_dir(const std::string& dir);  // with the folders above it
void write_file(const std::string& path, const bytes& data);
void write_file(const std::string& path, const std::string& data);
std::string read_file(const std::string& path);  // empty when missing
bytes read_bytes(const std::string& path);
bool file_exists(const std::string& path);
std::string hex_of(const bytes& b);  // "01 03 ..." for readable failure output

#endif
