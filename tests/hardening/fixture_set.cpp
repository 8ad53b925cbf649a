/*
 * Builds sample binaries in memory, as byte strings paired with names: objects, executables in
 * several header forms, and archives that hold both. The helpers in the unnamed namespace make the
 * less usual pieces, and three public functions gather them, with shared builders such as
 * make_exec, into lists. In two of those lists a single header record is edited between files, so
 * the order of the statements decides what each file contains. A last function reads a few header
 * fields back out of an executable's bytes.
 */
#include "fixture_set.h"

#include "image_fixture.h"
#include "kenx_fixture.h"

namespace {

// All four share the bit 0x10; the low bits tell them apart: 1 absolute, 2 text, 3 data, 4 bss.
constexpr unsigned EXT_TEXT = 0x12, EXT_DATA = 0x13, EXT_BSS = 0x14, EXT_ABS = 0x11;

// The worked executable in byte order `order` (a_cpu 8086 with those two bits).
bytes hello_exec_in_order(int order)
{
    // The header and each symbol must get the same `order`; the text pattern and the message are
    // added alike for every order.
    bytes b = exec_header_bytes(hello_exec_fields(order));
    put_bytes(b, pattern(24, 0x50));
    put_text(b, "hello\n");
    put_bytes(b, exec_symbol_bytes("start", 0, EXT_TEXT, 0, 0, order));
    put_bytes(b, exec_symbol_bytes("printlin", 0x0e, EXT_TEXT, 0, 0, order));
    put_bytes(b, exec_symbol_bytes("e", 0, 0, 0, 0, order));
    put_bytes(b, exec_symbol_bytes("message", 0, EXT_DATA, 2, 0x24, order));
    put_bytes(b, exec_symbol_bytes("buffer", 6, EXT_BSS, 0, 0, order));
    put_bytes(b, exec_symbol_bytes("memtop", 0x16, 0x0E, 0, 0, order));
    return b;
}

// An executable whose header is `hlen` bytes long, with relocation records between the data
// and the symbols when the header holds their sizes.
bytes long_header_exec(unsigned hlen, unsigned flags)
{
    exec_fields f;
    f.flags = flags;
    f.cpu = 0x10;
    f.hlen = hlen;
    f.entry = 4;
    f.total = 0x400;
    // The two tests build on each other: 40 bytes gives relocation sizes only, while 48 passes
    // both tests and gives the bases too.
    if (hlen >= 40) {
        f.trsize = 8;
        f.drsize = 4;
    }
    if (hlen >= 48) {
        f.tbase = 0x100;
        f.dbase = 0x200;
    }
    bytes text = pattern(20, 0x10), data = pattern(9, 0x80);
    std::vector<patch_symbol> syms = {{"main", 0, EXT_TEXT}, {"_x", 4, EXT_DATA}};
    bytes b = make_exec(f, text, data, syms);
    return b;
}

obj_module rich_module()
{
    obj_module m;
    m.name = "rich";
    m.bin_len = 0x40;
    m.version = 0x0203;
    // The second number rises with the bytes the third one needs: 0x12 takes one, 0x345 two and
    // 0x10000 three.
    m.segs = {{0, 1, 0x12}, {1, 2, 0x345}, {4, 3, 0x10000}, {15, 1, 1}};
    m.syms = {{"_f", 0x8080, 0x10},    {"_g", 0x004F},          {"_c", 0x4043, 0x30},
              {"_b", 0x6003, 4},       {"_n", 0x0180},          {"_abs", 0xC090, 0x12345678},
              {"_odd", 0x1E25, 0},     {"_far", 0x0000, 0, 500}};
    bytes code = {0x21, 0x03};                  // segment 1, relocation size 3
    put_bytes(code, {0x13, 0x34, 0x12});         // skip of a 2-byte count
    // The count sits in the low bits, as in 0x43 before 1, 2, 3 below. Here those bits are zero
    // and stand for 64, so the pattern must stay exactly 64 bytes long, or the codes after it
    // would be misread.
    code.push_back(0x40);                        // 64 literal bytes
    put_bytes(code, pattern(64, 0x20));
    put_bytes(code, {0xA2, 0x01, 0x00, 0x00, 0x00});  // segment relocation, 4-byte offset
    put_bytes(code, {0xC5, 0x02, 0x00, 0x10});  // symbol by word index, 1-byte offset
    put_bytes(code, {0xE0, 0x07});              // symbol relative to the program counter
    // 0x63 is 99, and the module has eight symbols.
    put_bytes(code, {0xC0, 0x63});              // index past the table
    put_bytes(code, {0x01, 0x43, 1, 2, 3, 0x35});  // ends with an undefined code
    m.code = code;
    return m;
}

obj_module empty_module()
{
    obj_module m;
    m.name = "e";
    m.code = {0x00};
    return m;
}

}  // namespace

std::vector<fixture> kenx_fixtures()
{
    std::vector<fixture> out;
    out.push_back({"hello.o", hello_object()});
    // The empty module comes after one whose code ends in an undefined code, so reaching it cannot
    // depend on decoding the first to a proper end.
    out.push_back({"two.o", object_file_bytes({rich_module(), empty_module()})});
    out.push_back({"hello", hello_exec()});
    for (int order = 1; order < 4; order++)
        out.push_back({"hello-order" + std::to_string(order), hello_exec_in_order(order)});
    out.push_back({"hlen40", long_header_exec(40, 0x10)});
    out.push_back({"hlen48", long_header_exec(48, 0x30)});
    {
        bytes nsym = hello_exec();
        // Byte 2 holds the flags; the OR keeps those already set.
        nsym[2] |= 0x04;  // A_NSYM
        out.push_back({"nsym", nsym});
    }
    out.push_back({"old", old_v7()});
    out.push_back({"pure", {0x09, 0x01, 0x03, 0x00, 0x02, 0x00, 0x08, 0x00, 0x00, 0x00, 0x10,
                            0x00, 0x00, 0x00, 0x00, 0x00, 0xb8, 0x01, 0x00, 0x68, 0x69}});

    // The gnu.a member below states this length by hand as "0x54", which is 84, and the empty
    // module's as "030", octal for 24. Both texts must follow any change in the objects.
    bytes hello = hello_object();
    bytes odd = hello;
    odd.push_back(0x00);  // 85 bytes: the member is padded
    bytes nested = archive_bytes({{"inner.o", object_file_bytes({empty_module()})}});
    // A plain object comes last, so a walk that gives up at the index, the nested archive or the
    // executable misses it.
    out.push_back({"lib.a", archive_bytes({{"/", {0, 0, 0, 1, 0, 0, 0, 0x44, 'x', 0}},
                                           {"hello.o", odd},
                                           {"nest.a", nested},
                                           {"exe", hello_exec()},
                                           {"two.o", object_file_bytes({rich_module()})}})});
    // The layout of the system archiver: names ending in "/", a long-name table, and sizes in
    // the other bases the walk accepts.
    out.push_back({"gnu.a", archive_bytes({{"//", pattern(18, 'a')},
                                           {"hello.o/", hello, "0x54"},
                                           {"e.o/", object_file_bytes({empty_module()}), "030"}})});
    return out;
}

std::vector<fixture> boot_fixtures()
{
    std::vector<fixture> out;
    // This record serves all three files: `total` stays 0x200, while a flag set for one file lasts
    // until it is cleared.
    exec_fields f;
    f.total = 0x200;
    // The names vary in number, ending and class: __seg9_t has the data class despite its ending,
    // and __seg1_x ends in neither _t nor _d.
    out.push_back({"boot.out", make_exec(f, pattern(0x23, 1), pattern(0x20, 2),
                                         {{"start", 0, EXT_TEXT},
                                          {"__seg1_t", 0x10, EXT_TEXT},
                                          {"__seg1_d", 0x12, EXT_DATA},
                                          {"__seg0_d", 0x4, EXT_BSS},
                                          {"__seg9_t", 0x14, EXT_DATA},
                                          {"__seg1_x", 0x16, EXT_DATA},
                                          {"__seg2_t", 0x18, EXT_ABS}})});
    f.flags = 0x20;  // A_SEP, text not a multiple of 16
    out.push_back({"sep-boot.out", make_exec(f, pattern(0x25, 3), pattern(0x18, 4),
                                             {{"__seg1_t", 0x02, EXT_DATA},
                                              {"__seg1_d", 0x04, EXT_BSS},
                                              {"__seg0_t", 0x08, EXT_TEXT}})});
    // Clears the separate bit left from the file before. The relocation sizes need the longer
    // header; unlike in long_header_exec, the bases keep their defaults.
    f.flags = 0;
    f.hlen = 48;
    f.trsize = 6;
    f.drsize = 2;
    out.push_back({"long-boot.out", make_exec(f, pattern(0x30, 5), pattern(0x10, 6),
                                              {{"__seg1_t", 0x20, EXT_TEXT}})});
    return out;
}

std::vector<fixture> exec_fixtures()
{
    std::vector<fixture> out;
    exec_fields f;
    f.total = 0x1F00;
    // Stays set for each file made from `f` here; hlen48.out has a record of its own.
    f.bss = 0x100;
    out.push_back({"prog.out", make_exec(f, pattern(0x45, 7), pattern(0x31, 8))});
    f.flags = 0x20;
    // More than 16 bits can hold, the limit being 0xFFFF.
    f.total = 0x12000;
    out.push_back({"sep.out", make_exec(f, pattern(0x101, 9), pattern(0x15, 10),
                                        {{"main", 0, EXT_TEXT}})});
    f.flags = 0;
    f.total = 0x40;
    out.push_back({"nodata.out", make_exec(f, pattern(0x11, 11), {})});
    out.push_back({"hlen48.out", long_header_exec(48, 0x20)});
    return out;
}

// `exe` must have at least 16 bytes, as nothing checks the length and the last read covers bytes
// 12 to 15.
image_fields image_fields_of(const bytes& exe)
{
    // Reads the low byte first, so 45 00 00 00 in hex gives 69. The bytes are widened to unsigned
    // before the shifts so that a high top byte cannot overflow an int; the signed step then makes
    // FF FF FF FF come out as -1.
    auto le32 = [&](size_t at) {
        return std::int64_t(std::int32_t(std::uint32_t(exe[at]) | std::uint32_t(exe[at + 1]) << 8 |
                                         std::uint32_t(exe[at + 2]) << 16 |
                                         std::uint32_t(exe[at + 3]) << 24));
    };
    return {exe[2], exe[4], le32(8), le32(12)};
}
