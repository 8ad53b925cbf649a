// Writes the example files that the README and the manual pages use, every byte accounted for:
// a boot executable with patch slots and two programs to lay out behind it; two object modules
// and an archive of them; a small executable with separate text and data and a symbol table; a
// seventh-edition executable; and a C source for the driver's example runs.
//
//   make_examples DIR
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using bytes = std::vector<std::uint8_t>;

void put32(bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; i++) b.push_back(std::uint8_t(v >> (8 * i)));
}

struct symbol {
    const char* name;
    std::uint32_t value;
    std::uint8_t sclass;
};

// A little-endian 8086 executable with a 32-byte header.  Text and data bytes are a simple
// counting pattern so that a dump shows where each byte came from.
bytes executable(std::uint8_t flags, std::uint32_t text, std::uint32_t data, std::uint32_t bss,
                 std::uint32_t total, const std::vector<symbol>& symbols)
{
    bytes b = {0x01, 0x03, flags, 0x04, 32, 0, 0, 0};
    for (std::uint32_t v : {text, data, bss, std::uint32_t(0), total,
                            std::uint32_t(16 * symbols.size())})
        put32(b, v);
    for (std::uint32_t i = 0; i < text; i++) b.push_back(std::uint8_t(0x90 + i % 16));
    for (std::uint32_t i = 0; i < data; i++) b.push_back(std::uint8_t(i));
    for (const symbol& s : symbols) {
        std::string n = s.name;
        for (int i = 0; i < 8; i++) b.push_back(i < int(n.size()) ? std::uint8_t(n[i]) : 0);
        put32(b, s.value);
        b.push_back(s.sclass);
        b.push_back(0);
        b.push_back(0);
        b.push_back(0);
    }
    return b;
}

// hello.o: one object module, "hello", with 5 bytes of text and 2 of data.
const bytes HELLO_O = {
    0xA3, 0x86, 0x01, 0x00, 0x2A,              // file header: one module, checksum 0x2A
    0x46, 0x00, 0x00, 0x00,                    // byte code at 0x46
    0x0E, 0x00, 0x00, 0x00,                    // 14 bytes of byte code
    0x19, 0x00,                                // string table of 25 bytes
    0x00, 0x01,                                // version 1.0
    0x00, 0x00, 0x00, 0x00,                    // not interpreted
    0x00, 0x00, 0x00, 0x42,                    // size codes: segment 0 two bytes, 3 one byte
    0x05, 0x00,                                // segment 0 (text): 5 bytes
    0x02,                                      // segment 3 (data): 2 bytes
    0x03, 0x00,                                // three symbols
    0x06, 0x00, 0x80, 0x80, 0x00, 0x00,        // _main: exported, text, value 0
    0x0C, 0x00, 0x4F, 0x00,                    // _printf: imported, undefined
    0x14, 0x00, 0x43, 0x40, 0x20,              // _buf: common storage in data, 32 bytes
    'h', 'e', 'l', 'l', 'o', 0,                // module name
    '_', 'm', 'a', 'i', 'n', 0,
    '_', 'p', 'r', 'i', 'n', 't', 'f', 0,
    '_', 'b', 'u', 'f', 0,
    0x20,                                      // byte code: segment 0
    0x02,                                      // relocations are 2 bytes wide
    0x41, 0xE8,                                // one literal byte: call
    0xE0, 0x01,                                // _printf, relative to the program counter
    0x42, 0xC3, 0x90,                          // two literal bytes: ret, nop
    0x23,                                      // segment 3
    0x80, 0x04, 0x00,                          // start of segment 0 plus 4
    0x00,                                      // end of byte code
};

// world.o: one object module, "world", with 6 bytes of text, 6 of data and a 2-byte local
// common block.  105 bytes, an odd size, so the archive pads it.
const bytes WORLD_O = {
    0xA3, 0x86, 0x01, 0x00, 0x2A,              // file header: one module, checksum 0x2A
    0x56, 0x00, 0x00, 0x00,                    // byte code at 0x56
    0x13, 0x00, 0x00, 0x00,                    // 19 bytes of byte code
    0x24, 0x00,                                // string table of 36 bytes
    0x00, 0x01,                                // version 1.0
    0x00, 0x00, 0x00, 0x00,                    // not interpreted
    0x00, 0x00, 0x00, 0x41,                    // size codes: segments 0 and 3 one byte each
    0x06,                                      // segment 0 (text): 6 bytes
    0x06,                                      // segment 3 (data): 6 bytes
    0x04, 0x00,                                // four symbols
    0x06, 0x00, 0x80, 0x80, 0x00, 0x00,        // _world: exported, text, value 0
    0x0D, 0x00, 0x83, 0x80, 0x00, 0x00,        // _greeting: exported, data, value 0
    0x17, 0x00, 0x03, 0x60, 0x02,              // _count: local common block of 2 bytes
    0x1E, 0x00, 0x4F, 0x00,                    // _puts: imported, undefined
    'w', 'o', 'r', 'l', 'd', 0,                // module name
    '_', 'w', 'o', 'r', 'l', 'd', 0,
    '_', 'g', 'r', 'e', 'e', 't', 'i', 'n', 'g', 0,
    '_', 'c', 'o', 'u', 'n', 't', 0,
    '_', 'p', 'u', 't', 's', 0,
    0x20,                                      // byte code: segment 0
    0x02,                                      // relocations are 2 bytes wide
    0x41, 0xB8,                                // one literal byte: mov ax, imm16
    0xC0, 0x01,                                // _greeting
    0x41, 0xE9,                                // one literal byte: jmp rel16
    0xE0, 0x03,                                // _puts, relative to the program counter
    0x23,                                      // segment 3
    0x46, 'w', 'o', 'r', 'l', 'd', '\n',       // six literal bytes
    0x00,                                      // end of byte code
};

// One 60-byte archive member header in the common Unix layout, name ending in '/'.
bytes member_header(const std::string& name, std::size_t size)
{
    char h[61];
    std::snprintf(h, sizeof h, "%-16s%-12s%-6s%-6s%-8s%-10lu`\n", (name + "/").c_str(), "0", "0",
                  "0", "644", (unsigned long)size);
    return bytes(h, h + 60);
}

// libhello.a: hello.o and world.o; world.o's odd size is padded with a newline.
bytes archive()
{
    bytes b = {'!', '<', 'a', 'r', 'c', 'h', '>', '\n'};
    for (const auto& m : {std::make_pair("hello.o", &HELLO_O), std::make_pair("world.o", &WORLD_O)}) {
        bytes h = member_header(m.first, m.second->size());
        b.insert(b.end(), h.begin(), h.end());
        b.insert(b.end(), m.second->begin(), m.second->end());
        if (m.second->size() % 2) b.push_back('\n');
    }
    return b;
}

// hello: a 158-byte 8086 executable with separate text and data (A_EXEC, A_SEP), a short
// header and six symbol entries, one of them continuing the name printlin to printline.
const bytes HELLO = {
    0x01, 0x03, 0x30, 0x04, 0x20, 0x00, 0x00, 0x00,  // magic, A_EXEC|A_SEP, 8086, 32-byte header
    0x18, 0x00, 0x00, 0x00,                          // a_text 24
    0x06, 0x00, 0x00, 0x00,                          // a_data 6
    0x10, 0x00, 0x00, 0x00,                          // a_bss 16
    0x00, 0x00, 0x00, 0x00,                          // a_entry 0
    0x00, 0x80, 0x00, 0x00,                          // a_total 0x8000
    0x60, 0x00, 0x00, 0x00,                          // a_syms 96: six entries
    // text: start calls printline with 5 and returns; printline returns its argument
    0x55, 0x89, 0xE5, 0xB8, 0x05, 0x00, 0x50, 0xE8, 0x04, 0x00, 0x89, 0xEC, 0x5D, 0xC3,
    0x55, 0x89, 0xE5, 0x8B, 0x46, 0x04, 0x5D, 0xC3, 0x90, 0x90,
    'h', 'e', 'l', 'l', 'o', '\n',                   // data
    's', 't', 'a', 'r', 't', 0, 0, 0, 0x00, 0x00, 0x00, 0x00, 0x12, 0, 0, 0,   // C_EXT N_TEXT
    'p', 'r', 'i', 'n', 't', 'l', 'i', 'n', 0x0E, 0x00, 0x00, 0x00, 0x12, 0, 0, 0,
    'e', 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0x00, 0x00, 0, 0, 0,       // continuation
    'm', 'e', 's', 's', 'a', 'g', 'e', 0, 0x00, 0x00, 0x00, 0x00, 0x13, 0, 0, 0,  // N_DATA
    'b', 'u', 'f', 'f', 'e', 'r', 0, 0, 0x06, 0x00, 0x00, 0x00, 0x14, 0, 0, 0,    // N_BSS
    'm', 'e', 'm', 't', 'o', 'p', 0, 0, 0x16, 0x00, 0x00, 0x00, 0x11, 0, 0, 0,    // N_ABS
};

// old: a 22-byte seventh-edition executable, kind 0407, 4 bytes of text and 2 of data.
const bytes OLD = {
    0x07, 0x01, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00,  // magic 0407, text 4, data 2, bss 0
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // symbols, entry 0, unused
    0xB8, 0x01, 0x00, 0xC3,                          // text: mov ax, 1; ret
    'h', 'i',                                        // data
};

// main.c: a C source for the driver's runs over the tour's pass programs; its object main.o
// collides with no example file.
const char MAIN_C[] = "int main(void)\n{\n    return 0;\n}\n";

bool write(const std::string& path, const bytes& b)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_examples DIR\n");
        return 2;
    }
    std::string dir = argv[1];
    const std::uint8_t C_EXT_N_TEXT = 0x12, C_EXT_N_DATA = 0x13;
    struct example {
        const char* name;
        bytes content;
    };
    const example files[] = {
        {"boot.out", executable(0x10, 0x0123, 0x0040, 0, 0x0400,
                                {{"start", 0, C_EXT_N_TEXT},
                                 {"__seg1_t", 0x0130, C_EXT_N_DATA},
                                 {"__seg1_d", 0x0132, C_EXT_N_DATA},
                                 {"__seg2_t", 0x0134, C_EXT_N_DATA},
                                 {"__seg2_d", 0x0136, C_EXT_N_DATA},
                                 {"__seg0_d", 0x0138, C_EXT_N_DATA}})},
        {"prog1.out", executable(0x10, 0x0A05, 0x0155, 0x0100, 0x1F00, {})},
        {"prog2.out", executable(0x30, 0x1234, 0x0321, 0x0080, 0x2000,
                                 {{"main", 0, C_EXT_N_TEXT}})},
        {"hello.o", HELLO_O},
        {"world.o", WORLD_O},
        {"libhello.a", archive()},
        {"hello", HELLO},
        {"old", OLD},
        {"main.c", bytes(MAIN_C, MAIN_C + sizeof MAIN_C - 1)},
    };
    for (const example& e : files) {
        if (!write(dir + "/" + e.name, e.content)) {
            std::fprintf(stderr, "make_examples: cannot write %s/%s\n", dir.c_str(), e.name);
            return 2;
        }
    }
    return 0;
}
