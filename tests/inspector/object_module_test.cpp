// Object module files: the module reader, the dump with its byte-code listing, the size rows
// and the symbol list, files of several modules and damaged files.
#include <cstdio>

#include "kenx_fixture.h"

namespace {

using KenxObject = KenxTest;

// The byte-code listing of a one-module file whose module has the given symbols and code.
std::string listing_of(KenxTest& t, const bytes& code, std::vector<obj_sym> syms = {})
{
    obj_module m;
    m.syms = std::move(syms);
    m.code = code;
    t.put("code.o", object_file_bytes({m}));
    std::string out = t.kenx({"code.o"}).out;
    std::size_t at = out.find("\nBYTECODE\n");
    return at == std::string::npos ? out : out.substr(at + 10);
}

TEST_F(KenxObject, WorkedExampleInEveryPersonality)
{
    bytes b = hello_object();
    ASSERT_EQ(b.size(), 84u);
    put("hello.o", b);
    expect_run(kenx({"hello.o"}), 0, HELLO_O_DUMP, "");
    expect_run(kenx({"-s", "hello.o"}), 0, SIZE_HEADING + HELLO_O_SIZE_ROW, "");
    expect_run(kenx({"-n", "hello.o"}), 0, HELLO_O_NM, "");
    expect_run(kenx({"-n", "-o", "hello.o"}), 0, hello_o_nm_prefixed("hello.o"), "");
    put("b.o", b);
    expect_run(kenx({"-n", "hello.o", "b.o"}), 0,
               std::string("\nhello.o:\n") + HELLO_O_NM + "\nb.o:\n" + HELLO_O_NM, "");
}

TEST_F(KenxObject, HeaderFieldsAndSizeCodes)
{
    obj_module m;
    m.name = "segs";
    m.bin_len = 0xFFFFFFFF;
    m.version = 0x0203;
    // Widths 1, 2 and 4, in segments counted as text (0, 5, 15) and data (1, 4).
    m.segs = {{0, 1, 0x10}, {1, 2, 0x0200}, {4, 3, 0x00030000}, {5, 1, 7}, {15, 2, 0x100}};
    m.syms = {{"big", 0xC080, 0x12345678}};
    put("segs.o", object_file_bytes({m}));
    run_result r = kenx({"segs.o"});
    EXPECT_NE(r.out.find("MODULE  'segs'\n"
                         "BYTEPOS 00000036\n"
                         "BINLEN  ffffffff\n"
                         "STRINGS 002d +0009\n"
                         "VERSION 2.3\n"
                         "SEG0 00000010\n"
                         "SEG1 00000200\n"
                         "SEG4 00030000\n"
                         "SEG5 00000007\n"
                         "SEGf 00000100\n"
                         "\n"
                         "SYMS 1\n"
                         "SYM 0    12345678 ..E.T big\n\n"),
              std::string::npos)
        << r.out;
    expect_run(kenx({"-s", "segs.o"}), 0,
               std::string(SIZE_HEADING) + "279\t197120\t0\t197399\t30317\tsegs.o\n", "");

    // All size codes 0: a 22-byte header and no SEG lines.
    obj_module empty;
    put("e.o", object_file_bytes({empty}));
    r = kenx({"e.o"});
    EXPECT_NE(r.out.find("BYTEPOS 0000001d\nBINLEN  00000000\nSTRINGS 001b +0002\nVERSION 1.0\n\nSYMS 0\n\n"),
              std::string::npos)
        << r.out;
    expect_run(kenx({"-n", "e.o"}), 0, "", "");
}

TEST_F(KenxObject, SymbolLettersFlagsAndBss)
{
    obj_module m;
    m.syms = {
        {"t", 0x4000, 1},        {"d", 0x4003, 2},       {"a", 0x4010, 3},
        {"imp", 0x0040},         {"com", 0x4043, 0x10},  {"und", 0x004F},
        {"T", 0x8080, 4},        {"D", 0x4083, 5},       {"A", 0x4090, 6},
        {"N", 0x4180, 7},        {"bss", 0xA003, 0x100}, {"u", 0x0041},
        {"one", 0x4081, 8},      {"q", 0x4001, 9},       {"w", 0x0220},
        {"far", 0x0080, 0, 999}, // name offset beyond the table: empty name
    };
    put("s.o", object_file_bytes({m}));
    expect_run(kenx({"-n", "s.o"}), 0,
               "00000001 t t\n"
               "00000002 d d\n"
               "00000003 a a\n"
               "         T imp\n"
               "00000010 C com\n"
               "         U und\n"
               "00000004 T T\n"
               "00000005 D D\n"
               "00000006 A A\n"
               "00000007 N N\n"
               "00000100 b bss\n"
               "00000000 u u\n"
               "00000008 1 one\n"
               "00000009 ? q\n"
               "00000000 ? w\n"
               "00000000 T \n",
               "");
    run_result r = kenx({"s.o"});
    EXPECT_NE(r.out.find("SYMS 16\n"
                         "SYM 0    00000001 ....T t\n"
                         "SYM 1    00000002 ....D d\n"
                         "SYM 2    00000003 ....A a\n"
                         "SYM 3    00000000 ...IT imp\n"
                         "SYM 4    00000010 ...ID com\n"
                         "SYM 5    00000000 ...IU und\n"
                         "SYM 6    00000004 ..E.T T\n"
                         "SYM 7    00000005 ..E.D D\n"
                         "SYM 8    00000006 ..E.A A\n"
                         "SYM 9    00000007 .NE.T N\n"
                         "SYM 10   00000100 C...D bss\n"
                         "SYM 11   00000000 ...I1 u\n"
                         "SYM 12   00000008 ..E.1 one\n"
                         "SYM 13   00000009 ....1 q\n"
                         "SYM 14   00000000 ....T 0220 w\n"
                         "SYM 15   00000000 ..E.T \n\n"),
              std::string::npos)
        << r.out;
    // bss counts the two common blocks: 0x10 + 0x100.
    EXPECT_NE(r.out.find("0\t0\t272\t272\t110\ts.o\n"), std::string::npos);
}

// The symbol list is formatted by hand in blocks: names of every length around the word and
// block sizes, values of every width, many modules so that tables straddle the reader's 64 KiB
// blocks, a name longer than an output block, names past the table, and -o.
TEST_F(KenxObject, SymbolListOfManyModulesAndNamesOfEveryLength)
{
    struct kind {
        unsigned flags;
        char letter;
        bool shown;
    };
    const kind kinds[] = {{0x8080, 'T', true}, {0x004F, 'U', false}, {0x4043, 'C', true},
                          {0xC083, 'D', true}, {0x4000, 't', true},  {0x0040, 'T', false}};
    const std::uint32_t values[] = {0x12345678, 0, 0xAB, 0xFFFFFFFF, 0x9, 0};
    std::vector<ar_member> members;
    std::string listing;
    for (int m = 0; m < 120; m++) {
        obj_module mod;
        for (int k = 0; k < 40; k++) {
            const kind& kd = kinds[(m + k) % 6];
            std::uint32_t value = values[(m * 7 + k) % 6];
            unsigned code = kd.flags >> 14;
            if (code == 1) value &= 0xFF;
            if (code == 2) value &= 0xFFFF;
            if (code == 0) value = 0;
            std::string name(std::size_t((m * 3 + k * 5) % 72), char('a' + k % 26));
            if (!name.empty()) name[0] = '_';
            mod.syms.push_back({name, kd.flags, value});
            char field[16];
            std::snprintf(field, sizeof field, "%08x", unsigned(value));
            listing += (kd.shown ? std::string(field) : std::string(8, ' ')) + " " + kd.letter +
                       " " + name + "\n";
        }
        members.push_back({"m" + std::to_string(m) + ".o", object_file_bytes({mod})});
    }
    obj_module big;
    big.syms = {{std::string(40000, 'x'), 0x8080, 1}, {"past", 0x8080, 2, 60000}, {"y", 0x4000, 3}};
    members.push_back({"big.o", object_file_bytes({big})});
    listing += "00000001 T " + std::string(40000, 'x') + "\n00000002 T \n00000003 t y\n";
    put("lib.a", archive_bytes(members));
    expect_run(kenx({"-n", "lib.a"}), 0, listing, "");

    std::string prefixed;
    for (std::size_t at = 0; at < listing.size();) {
        std::size_t end = listing.find('\n', at) + 1;
        prefixed += "lib.a: " + listing.substr(at, end - at);
        at = end;
    }
    expect_run(kenx({"-n", "-o", "lib.a"}), 0, prefixed, "");
}

// A string table that does not end in a NUL: its last name ends with the table.
TEST_F(KenxObject, SymbolListOfATableWithoutItsLastNul)
{
    obj_module m;
    m.syms = {{"first", 0x8080, 1}, {"last", 0x8080, 2}};
    bytes file = object_file_bytes({m});
    file[5 + 8] -= 1;  // string_len: the table stops before the NUL after "last"
    put("cut.o", file);
    expect_run(kenx({"-n", "cut.o"}), 0, "00000001 T first\n00000002 T last\n", "");
}

TEST_F(KenxObject, ByteCodeListing)
{
    struct code_case {
        const char* what;
        bytes code;
        std::string listing;
    };
    bytes literal64 = pattern(64, 0x30);
    bytes code64 = {0x40};
    put_bytes(code64, literal64);
    put_u8(code64, 0);
    const code_case cases[] = {
        {"relocation sizes", {0x01, 0x85, 0x10, 0x07, 0x81, 0x01, 0x00, 0x00, 0x00, 0x00},
         "RELSZ 1\nDB SEG5+0x0010\nRELSZ 7\nDD SEG1+0x0001\n\n"},
        {"flag and no offset", {0x90, 0xB2, 0x00}, "ERR SEG0+?\nERR SEG2-PC+?\n\n"},
        {"symbol with word index", {0xC5, 0x02, 0x00, 0x08, 0x00}, "ERR two+0x0008\n\n"},
        {"symbol relative, long offset",
         {0x03, 0xE3, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00},
         "RELSZ 3\nDD zero-PC+0xffffffff\n\n"},
        {"skips", {0x10, 0x11, 0x05, 0x12, 0x00, 0x01, 0x13, 0x01, 0x00, 0x01, 0x00, 0x14, 0x1F, 0x00},
         "SKP 0\nSKP 5\nSKP 256\nSKP 65537\nSKP -1\nSKP -1\n\n"},
        {"segments", {0x2A, 0x2F, 0x00}, "SEG a\nSEG f\n\n"},
        {"undefined 0x35", {0x35, 0x20}, "CODE 35 - unknown\n\n"},
        {"undefined 0xc8", {0xC8, 0x20}, "CODE c8 - unknown\n\n"},
        {"undefined 0xd0", {0xD0, 0x20}, "CODE d0 - unknown\n\n"},
        {"64 literal bytes", code64, dump_lines(literal64) + "\n"},
        {"symbol index beyond the table", {0x02, 0xC4, 0x09, 0x01, 0xC0, 0x03, 0x00},
         "RELSZ 2\nDW <no symbol 265>\nDW <no symbol 3>\n\n"},
    };
    for (const code_case& c : cases)
        EXPECT_EQ(listing_of(*this, c.code, {{"zero", 0x80}, {"one", 0x80}, {"two", 0x80}}),
                  c.listing)
            << c.what;
    EXPECT_EQ(dump_lines(literal64).size(), 4u * 69);
}

TEST_F(KenxObject, ByteCodeEndingAnywhere)
{
    // The byte code is the end of the file: each cut ends the listing quietly.
    struct cut_case {
        bytes code;
        std::string listing;
    };
    const cut_case cases[] = {
        {{}, "\n"},
        {{0x43, 0x61}, dump_lines({0x61}) + "\n"},  // literal run cut short
        {{0x02, 0x80, 0x01}, "RELSZ 2\nDW SEG0+0xffffffff\n\n"},  // offset cut short reads -1
        {{0xC4, 0x01}, "ERR <no symbol>\n\n"},  // index cut short
        {{0x12, 0x01}, "SKP -1\n\n"},
    };
    for (const cut_case& c : cases)
        EXPECT_EQ(listing_of(*this, c.code, {{"s", 0x80}}), c.listing) << hex_of(c.code);

    // A byte_pos beyond the file lists nothing.
    bytes b = hello_object();
    b[5] = 0xFF;
    b[8] = 0x7F;
    put("far.o", b);
    EXPECT_NE(kenx({"far.o"}).out.find("BYTEPOS 7f0000ff\n"), std::string::npos);
    EXPECT_TRUE(kenx({"far.o"}).out.find("\nBYTECODE\n\n") != std::string::npos);

    // A byte_pos before the start of the file lists nothing either, never the bytes that
    // happen to follow the tables.
    b[5] = 0xF0;
    b[6] = b[7] = b[8] = 0xFF;
    put("before.o", b);
    run_result r = kenx({"before.o"});
    EXPECT_NE(r.out.find("BYTEPOS fffffff0\n"), std::string::npos);
    EXPECT_NE(r.out.find("\nBYTECODE\n\n"), std::string::npos) << r.out;
}

TEST_F(KenxObject, SeveralModulesEachCountedOnce)
{
    obj_module a;
    a.name = "first";
    a.segs = {{0, 1, 10}, {3, 1, 4}};
    a.syms = {{"f", 0x0080}};
    a.code = {0x41, 0x11, 0x00};
    obj_module b;
    b.name = "second";
    b.segs = {{0, 1, 1}, {2, 1, 2}};
    b.syms = {{"c", 0x6003, 8}};
    b.code = {0x41, 0x22, 0x00};
    put("two.o", object_file_bytes({a, b}));
    put("hello.o", hello_object());

    run_result r = kenx({"two.o"});
    EXPECT_NE(r.out.find("MODULE  'first'\n"), std::string::npos);
    EXPECT_NE(r.out.find("10\t4\t0\t14\te\ttwo.o\n\nBYTECODE\n" + dump_lines({0x11}) +
                         "\nOBJECTSECTION 2\nMODULE  'second'\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("1\t2\t8\t11\tb\ttwo.o\n\nBYTECODE\n" + dump_lines({0x22}) + "\n"),
              std::string::npos)
        << r.out;

    expect_run(kenx({"-s", "two.o", "hello.o"}), 0,
               std::string(SIZE_HEADING) + "10\t4\t0\t14\te\ttwo.o\n1\t2\t8\t11\tb\ttwo.o\n" +
                   HELLO_O_SIZE_ROW + "16\t8\t40\t64\t40\tTotal\n",
               "");
    expect_run(kenx({"-n", "two.o", "hello.o"}), 0,
               std::string("\ntwo.o:\n00000000 T f\n\ntwo.o:\n00000008 b c\n\nhello.o:\n") + HELLO_O_NM,
               "");
}

TEST_F(KenxObject, ZeroModules)
{
    put("none.o", object_file_bytes({}, 0));
    expect_run(kenx({"none.o"}), 0, "OBJECTFILE 'none.o'\n", "");
    expect_run(kenx({"-s", "none.o"}), 0, SIZE_HEADING, "");
    expect_run(kenx({"-n", "none.o"}), 0, "", "");
}

TEST_F(KenxObject, DamagedModules)
{
    bytes hello = hello_object();

    // Header cut short: the symbol count reads as the end of the file.
    bytes cut(hello.begin(), hello.begin() + 20);
    put("cut.o", cut);
    expect_run(kenx({"cut.o"}), 0, "OBJECTFILE 'cut.o'\nError: Bad symbol table\n", "");
    expect_run(kenx({"-s", "cut.o"}), 0, SIZE_HEADING, "size: cut.o: Bad symbol table\n");
    expect_run(kenx({"-n", "cut.o"}), 0, "", "nm: cut.o: Bad symbol table\n");

    // A module count larger than the file: the modules present are shown, then the report.
    bytes more = hello;
    more[2] = 2;
    more[4] = std::uint8_t(more[4] + 1);
    put("more.o", more);
    expect_run(kenx({"-n", "more.o"}), 0, HELLO_O_NM, "nm: more.o: Bad symbol table\n");

    // File ends inside the symbol table: entries not read are zero; the string table, which
    // would follow, reads as zeros too.
    obj_module m;
    m.name = "mod";
    m.syms = {{"a", 0x8080, 1}, {"b", 0x0080}, {"c", 0x0080}};
    bytes full = object_file_bytes({m});
    bytes in_syms(full.begin(), full.begin() + 5 + 22 + 6 + 2);  // one entry and a half
    put("syms.o", in_syms);
    expect_run(kenx({"-n", "syms.o"}), 0,
               "!!! EOF in symbol table\n00000001 T \n00000000 t \n00000000 t \n", "");
    expect_run(kenx({"-s", "syms.o"}), 0,
               std::string(SIZE_HEADING) + "!!! EOF in symbol table\n0\t0\t0\t0\t0\tsyms.o\n", "");

    // File ends inside the string table: the missing bytes read as zero.
    bytes in_strings(full.begin(), full.begin() + long(full.size()) - 1 - 3);
    put("str.o", in_strings);
    expect_run(kenx({"-n", "str.o"}), 0, "00000001 T a\n00000000 T b\n00000000 T \n", "");

    // Symbol count far larger than the file.
    bytes huge = object_file_bytes({obj_module{}});
    huge[5 + 20] = 0xFF;
    huge[5 + 21] = 0xFF;
    put("huge.o", huge);
    run_result r = kenx({"huge.o"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("!!! EOF in symbol table\nMODULE  ''\n"), std::string::npos);
    EXPECT_NE(r.out.find("SYMS 65535\n"), std::string::npos);
    EXPECT_NE(r.out.find("SYM 65534 00000000 ....T \n\n"), std::string::npos);
}

}  // namespace
