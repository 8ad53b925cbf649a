// Writes the inputs of the benchmarks, each in the toolchain's own format and, where a GNU tool
// is the yardstick, as assembler sources of the same content for the host assembler.
//
//   benchgen exec FILE TEXT DATA [sep]     executable, 32-byte header, TEXT and DATA bytes of
//                                          varied content; "sep" sets A_SEP.  Two symbols:
//                                          start (text) and __seg0_d (a patch slot in data)
//   benchgen objarchive FILE MEMBERS SYMS  archive of MEMBERS one-module object files
//                                          m00000.o ..., each with SYMS symbols
//   benchgen elfsources DIR MEMBERS SYMS   DIR/m00000.s ...: the same members' symbols as
//                                          host assembler source
//   benchgen csources DIR COUNT            DIR/f000.c ...: trivial C sources for the driver
//   benchgen dumplines FILE OFFSET COUNT   the inspector's hex/character dump lines of COUNT
//                                          bytes of FILE from OFFSET, on standard output: the
//                                          reference that a timed dump is checked against
//
// Sizes are decimal byte or item counts.  Symbols cycle through five kinds, in the same order
// in both formats: exported text (T), undefined (U), exported data (D), local text (t) and
// common (C), named m<member>_<index>.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "exec_format.h"

namespace {

using bytes = std::vector<std::uint8_t>;

[[noreturn]] void die(const std::string& message)
{
    std::fprintf(stderr, "benchgen: %s\n", message.c_str());
    std::exit(2);
}

std::FILE* create(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) die("cannot create " + path);
    return f;
}

void finish(std::FILE* f, const std::string& path)
{
    if (std::ferror(f) || std::fclose(f) != 0) die("cannot write " + path);
}

void put16(bytes& b, std::uint32_t v)
{
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}

void put32(bytes& b, std::uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

std::uint32_t parse_count(const char* text)
{
    char* end = nullptr;
    unsigned long long v = std::strtoull(text, &end, 10);
    if (!*text || *end || v > 0x7FFFFFFFull) die(std::string("bad count: ") + text);
    return std::uint32_t(v);
}

// Varied segment bytes: every value occurs, printable or not, so the dump's hex and character
// columns both work.  A fixed xorshift keeps the files reproducible.
struct byte_source {
    std::uint32_t state = 0x9E3779B9u;
    std::uint8_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return std::uint8_t(state >> 11);
    }
};

void write_segment_bytes(std::FILE* f, byte_source& src, std::uint32_t count)
{
    unsigned char chunk[1 << 16];
    while (count > 0) {
        std::uint32_t n = count < sizeof chunk ? count : std::uint32_t(sizeof chunk);
        for (std::uint32_t i = 0; i < n; i++) chunk[i] = src.next();
        std::fwrite(chunk, 1, n, f);
        count -= n;
    }
}

void symbol_entry(bytes& b, const char* name, std::uint32_t value, std::uint8_t sclass)
{
    std::size_t len = std::strlen(name);
    for (std::size_t i = 0; i < SYM_NAME_LEN; i++) b.push_back(i < len ? name[i] : 0);
    put32(b, value);
    b.push_back(sclass);
    b.push_back(0);
    put16(b, 0);
}

int make_exec(const std::string& path, std::uint32_t text, std::uint32_t data, bool sep)
{
    bytes syms;
    symbol_entry(syms, "start", 0, C_EXT | N_TEXT);
    // The boot executable's own data segment number lands in its first data word.
    symbol_entry(syms, "__seg0_d", sep ? 0 : text, C_EXT | N_DATA);

    bytes head = {EXEC_MAGIC_0, EXEC_MAGIC_1, std::uint8_t(A_EXEC | (sep ? A_SEP : 0)), 0x04,
                  EXEC_SHORT_HLEN, 0, 0, 0};
    put32(head, text);
    put32(head, data);
    put32(head, 0x100);   // bss
    put32(head, 0);       // entry
    put32(head, 0x1000);  // room reserved after the data
    put32(head, std::uint32_t(syms.size()));

    std::FILE* f = create(path);
    std::fwrite(head.data(), 1, head.size(), f);
    byte_source src;
    write_segment_bytes(f, src, text);
    write_segment_bytes(f, src, data);
    std::fwrite(syms.data(), 1, syms.size(), f);
    finish(f, path);
    return 0;
}

// ---- Object modules and archives -------------------------------------------------------------

enum sym_kind { KIND_T, KIND_U, KIND_D, KIND_LOCAL_T, KIND_C, KIND_COUNT };

std::string member_name(std::uint32_t member)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "m%05u", unsigned(member));
    return buf;
}

std::string symbol_name(std::uint32_t member, std::uint32_t index)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "m%05u_%05u", unsigned(member), unsigned(index));
    return buf;
}

// Appends literal-byte codes (at most 63 bytes each) for `count` bytes of `value`.
void literal_run(bytes& code, std::uint32_t count, std::uint8_t value)
{
    while (count > 0) {
        std::uint32_t n = count < 63 ? count : 63;
        code.push_back(std::uint8_t(0x40 | n));
        code.insert(code.end(), n, value);
        count -= n;
    }
}

// One object file with one module: text holds one byte per text symbol, data one per data
// symbol; the byte code lists both segments as literal bytes.
bytes object_file(std::uint32_t member, std::uint32_t sym_count)
{
    if (sym_count > 0xFFFF) die("too many symbols for one module");
    bytes symtab, strings;
    std::string module = member_name(member);
    strings.insert(strings.end(), module.begin(), module.end());
    strings.push_back(0);
    std::uint32_t text = 0, data = 0;
    for (std::uint32_t i = 0; i < sym_count; i++) {
        std::string name = symbol_name(member, i);
        put16(symtab, std::uint32_t(strings.size()));
        strings.insert(strings.end(), name.begin(), name.end());
        strings.push_back(0);
        switch (i % KIND_COUNT) {
        case KIND_T: put16(symtab, 0x8080); put16(symtab, text++); break;
        case KIND_U: put16(symtab, 0x004F); break;
        case KIND_D: put16(symtab, 0x8083); put16(symtab, data++); break;
        case KIND_LOCAL_T: put16(symtab, 0x8000); put16(symtab, text++); break;
        default: put16(symtab, 0x4043); symtab.push_back(4); break;
        }
    }
    if (strings.size() > 0xFFFF) die("string table too long for one module");

    constexpr std::uint32_t HEADER_LEN = 5 + 26;  // file header, module header
    std::uint32_t byte_pos = HEADER_LEN + std::uint32_t(symtab.size() + strings.size());
    bytes b = {0xA3, 0x86, 0x01, 0x00, 0x2A};
    put32(b, byte_pos);
    put32(b, text + data);                  // bin_len
    put16(b, std::uint32_t(strings.size()));
    put16(b, 0x0100);                       // version 1.0
    put32(b, 0);
    b.insert(b.end(), {0x00, 0x00, 0x00, 0x82});  // segments 0 and 3: 2-byte sizes
    put16(b, text);
    put16(b, data);
    put16(b, sym_count);
    b.insert(b.end(), symtab.begin(), symtab.end());
    b.insert(b.end(), strings.begin(), strings.end());
    b.push_back(0x20);
    literal_run(b, text, 0x90);
    b.push_back(0x23);
    literal_run(b, data, 0x01);
    b.push_back(0x00);
    return b;
}

// A 60-byte member header in the common layout, the name ended by '/'.
void member_header(std::FILE* f, const std::string& name, std::size_t size)
{
    char head[61];
    std::snprintf(head, sizeof head, "%-16s%-12s%-6s%-6s%-8s%-10zu`\n", (name + "/").c_str(),
                  "0", "0", "0", "644", size);
    std::fwrite(head, 1, 60, f);
}

int make_objarchive(const std::string& path, std::uint32_t members, std::uint32_t syms)
{
    std::FILE* f = create(path);
    std::fwrite("!<arch>\n", 1, 8, f);
    for (std::uint32_t m = 0; m < members; m++) {
        bytes obj = object_file(m, syms);
        member_header(f, member_name(m) + ".o", obj.size());
        std::fwrite(obj.data(), 1, obj.size(), f);
        if (obj.size() & 1) std::fputc('\n', f);
    }
    finish(f, path);
    return 0;
}

// The same symbols for the host assembler: local and exported text labels, exported data,
// undefined globals and common blocks.
int make_elfsources(const std::string& dir, std::uint32_t members, std::uint32_t syms)
{
    for (std::uint32_t m = 0; m < members; m++) {
        std::string path = dir + "/" + member_name(m) + ".s";
        std::string text = "\t.text\n", data = "\t.data\n", rest;
        for (std::uint32_t i = 0; i < syms; i++) {
            std::string name = symbol_name(m, i);
            switch (i % KIND_COUNT) {
            case KIND_T: text += "\t.globl " + name + "\n" + name + ":\t.byte 0x90\n"; break;
            case KIND_U: rest += "\t.globl " + name + "\n"; break;
            case KIND_D: data += "\t.globl " + name + "\n" + name + ":\t.byte 1\n"; break;
            case KIND_LOCAL_T: text += name + ":\t.byte 0x90\n"; break;
            default: rest += "\t.comm " + name + ",4,4\n"; break;
            }
        }
        std::FILE* f = create(path);
        std::fputs(text.c_str(), f);
        std::fputs(data.c_str(), f);
        std::fputs(rest.c_str(), f);
        finish(f, path);
    }
    return 0;
}

int make_csources(const std::string& dir, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; i++) {
        char name[32];
        std::snprintf(name, sizeof name, "/f%03u.c", unsigned(i));
        std::string path = dir + name;
        std::FILE* f = create(path);
        std::fprintf(f, "int f%03u(void) { return %u; }\n", unsigned(i), unsigned(i));
        finish(f, path);
    }
    return 0;
}

// The dump line layout, written independently of the inspector: 16 bytes per line, two hex
// digits each with one blank between groups and two after the eighth, the characters from
// column 50 ('.' for anything outside 33-126), the line padded to 66 columns after ": ".
int make_dumplines(const std::string& path, std::uint32_t offset, std::uint32_t count)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f || std::fseek(f, long(offset), SEEK_SET) != 0) die("cannot read " + path);
    unsigned char in[16];
    while (count > 0) {
        std::size_t want = count < 16 ? count : 16;
        std::size_t got = std::fread(in, 1, want, f);
        if (got == 0) break;
        char line[67];
        std::memset(line, ' ', 66);
        line[66] = 0;
        for (std::size_t i = 0; i < got; i++) {
            std::snprintf(line + 3 * i + (i >= 8), 3, "%02x", unsigned(in[i]));
            line[3 * i + (i >= 8) + 2] = ' ';
            line[50 + i] = in[i] >= 33 && in[i] <= 126 ? char(in[i]) : '.';
        }
        std::printf(": %s\n", line);
        count -= std::uint32_t(got);
        if (got < want) break;
    }
    std::fclose(f);
    return 0;
}

void usage()
{
    std::fputs("usage: benchgen exec FILE TEXT DATA [sep]\n"
               "       benchgen objarchive FILE MEMBERS SYMS\n"
               "       benchgen elfsources DIR MEMBERS SYMS\n"
               "       benchgen csources DIR COUNT\n"
               "       benchgen dumplines FILE OFFSET COUNT\n",
               stderr);
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) usage();
    std::string what = argv[1];
    if (what == "exec" && (argc == 5 || (argc == 6 && std::strcmp(argv[5], "sep") == 0)))
        return make_exec(argv[2], parse_count(argv[3]), parse_count(argv[4]), argc == 6);
    if (what == "objarchive" && argc == 5)
        return make_objarchive(argv[2], parse_count(argv[3]), parse_count(argv[4]));
    if (what == "elfsources" && argc == 5)
        return make_elfsources(argv[2], parse_count(argv[3]), parse_count(argv[4]));
    if (what == "csources" && argc == 4) return make_csources(argv[2], parse_count(argv[3]));
    if (what == "dumplines" && argc == 5)
        return make_dumplines(argv[2], parse_count(argv[3]), parse_count(argv[4]));
    usage();
}
