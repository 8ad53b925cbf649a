/*
 * Builds binary test inputs in a growing byte vector and moves files to and from disk. The integer
 * writers all end in put_u8, which keeps only the low eight bits of its value. The header, symbol
 * and archive builders are made from these appenders and return a fresh vector, which a test can
 * alter or pass to write_file.
 */
#include "fixtures.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

void put_u8(bytes& b, unsigned v) { b.push_back(std::uint8_t(v)); }

// For 0x1234, order 0 appends 34 12 and order 1 appends 12 34; bits above the sixteenth are
// dropped.
void put_u16(bytes& b, unsigned v, int order)
{
    if (order & 1) {
        put_u8(b, v >> 8);
        put_u8(b, v);
    } else {
        put_u8(b, v);
        put_u8(b, v >> 8);
    }
}

// Bit 1 orders the halves and put_u16 applies bit 0 within each: 0x01020304 gives 04 03 02 01 for
// order 0, 03 04 01 02 for 1, 02 01 04 03 for 2 and 01 02 03 04 for 3.
void put_u32(bytes& b, std::uint32_t v, int order)
{
    if (order & 2) {
        put_u16(b, v >> 16, order);
        put_u16(b, v & 0xFFFF, order);
    } else {
        put_u16(b, v & 0xFFFF, order);
        put_u16(b, v >> 16, order);
    }
}

void put_text(bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

// A name as long as the field gets no NUL, and a longer one is cut at width.
void put_name(bytes& b, const std::string& s, size_t width)
{
    for (size_t i = 0; i < width; i++) put_u8(b, i < s.size() ? std::uint8_t(s[i]) : 0);
}

void put_fill(bytes& b, size_t count, std::uint8_t v) { b.insert(b.end(), count, v); }

void put_bytes(bytes& b, const bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

bytes pattern(size_t count, unsigned seed)
{
    bytes b;
    for (size_t i = 0; i < count; i++) b.push_back(std::uint8_t(seed + i));
    return b;
}

bytes exec_header_bytes(const exec_fields& f)
{
    // The low two bits of cpu are the byte order; the default 0x04 gives 0.
    int order = f.cpu & 3;
    bytes b = {0x01, 0x03};
    put_u8(b, f.flags);
    put_u8(b, f.cpu);
    put_u8(b, f.hlen);
    // These zeros bring the prefix to 8 bytes, so the six values below end at 32.
    put_fill(b, 3, 0);
    for (std::uint32_t v : {f.text, f.data, f.bss, f.entry, f.total, f.syms}) put_u32(b, v, order);
    // Sixteen more bytes make 48, whatever hlen above 32 was given.
    if (f.hlen > 32)
        for (std::uint32_t v : {f.trsize, f.drsize, f.tbase, f.dbase}) put_u32(b, v, order);
    return b;
}

bytes exec_symbol_bytes(const std::string& name, std::uint32_t value, unsigned sclass,
                        unsigned numaux, unsigned type, int order)
{
    bytes b;
    put_name(b, name, 8);
    put_u32(b, value, order);
    put_u8(b, sclass);
    put_u8(b, numaux);
    put_u16(b, type, order);
    return b;
}

bytes archive_bytes(const std::vector<ar_member>& members)
{
    bytes b;
    put_text(b, "!<arch>\n");
    for (const ar_member& m : members) {
        // A given size_field is written as it stands, so a test can make the header disagree with
        // the data.
        std::string size = m.size_field.empty() ? std::to_string(m.data.size()) : m.size_field;
        std::string header = m.name;
        header.resize(16, ' ');
        // The fields are 16 + 32 + 10 bytes, hence column 58 below, and the two closing characters
        // make 60.
        header += "0           0     0     644     ";
        header += size;
        header.resize(58, ' ');
        header += "`\n";
        put_text(b, header);
        put_bytes(b, m.data);
        // The padding byte is not counted in the size field: 5 data bytes are recorded as 5 but
        // occupy 6.
        if (m.data.size() & 1) put_u8(b, '\n');
    }
    return b;
}

std::string make_temp_dir(const std::string& tag)
{
    static std::atomic<unsigned> counter{0};
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (;;) {
        fs::path p = fs::temp_directory_path() /
                     ("vekt-" + tag + "-" + std::to_string(stamp) + "-" +
                      std::to_string(counter++));
        std::error_code ec;
        // create_directory returns false for a name that already exists, so the loop goes on with
        // the next counter value.
        if (fs::create_directory(p, ec)) return p.string();
    }
}

void remove_tree(const std::string& dir)
{
    std::error_code ec;
    fs::remove_all(fs::u8path(dir), ec);
}

void make_dir(const std::string& dir)
{
    std::error_code ec;
    fs::create_directories(fs::u8path(dir), ec);
}

void write_file(const std::string& path, const bytes& data)
{
    std::ofstream f(fs::u8path(path), std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

void write_file(const std::string& path, const std::string& data)
{
    std::ofstream f(fs::u8path(path), std::ios::binary | std::ios::trunc);
    f.write(data.data(), std::streamsize(data.size()));
}

std::string read_file(const std::string& path)
{
    std::ifstream f(fs::u8path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bytes read_bytes(const std::string& path)
{
    std::string s = read_file(path);
    return bytes(s.begin(), s.end());
}

bool file_exists(const std::string& path)
{
    std::error_code ec;
    return fs::exists(fs::u8path(path), ec);
}

std::string hex_of(const bytes& b)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < b.size(); i++) {
        if (i) s += ' ';
        s += digits[b[i] >> 4];
        s += digits[b[i] & 15];
    }
    return s;
}
