// The walk of kenx: unreadable arguments, and archives (symbol directory, odd sizes, size field
// bases, nested archives, huge member sizes, archives made by ar).
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "kenx_fixture.h"

namespace {

using KenxWalk = KenxTest;

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The dump of hello.o as an archive member whose data starts at `data_at`.
std::string member_dump(const std::string& archive, const std::string& member, unsigned data_at)
{
    char strings[32];
    std::snprintf(strings, sizeof strings, "STRINGS %04x +0019", data_at + 0x2d);
    std::string d = replaced(HELLO_O_DUMP, "OBJECTFILE 'hello.o'",
                             "ARCHIVEFILE '" + archive + "'\nOBJECTFILE '" + member + "'");
    d = replaced(d, "STRINGS 002d +0019", strings);
    return replaced(d, "\thello.o\n", "\t" + archive + "(" + member + ")\n");
}

TEST_F(KenxWalk, UnreadableArgumentIsReportedAndTheRunGoesOn)
{
    // A directory opens on POSIX hosts but cannot be read: no abort, one report.
    std::filesystem::create_directory(dir + "/adir");
    put("hello.o", hello_object());
    run_result r = kenx({"-n", "adir", "hello.o"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string("\nhello.o:\n") + HELLO_O_NM);
    EXPECT_TRUE(r.err == "nm: adir: Cannot read object header\n" ||
                r.err == "nm: adir: Cannot open file\n")
        << r.err;
}

TEST_F(KenxWalk, ArchiveWalkSkipsDirectoryAndPadsOddMembers)
{
    bytes odd = hello_object();
    odd.push_back(0xEE);  // 85 bytes: the next header starts after one pad byte
    put("lib.a", archive_bytes({
                     {"/", {0, 0, 0, 1, 0, 0, 0, 0x44, 'x', 0}},
                     {"a.o/", odd},
                     {"hello", hello_exec()},  // executables in archives are skipped
                     {"longer_name.o/ab", hello_object()},
                     {"   ", {0xA3}},  // odd-sized, unrecognised
                     {"b.o", hello_object()},
                 }));
    // Data of a.o at 8 + 70 + 60; of the long name at 138 + 86 + 60 + 158 + 60.
    unsigned a_at = 8 + 60 + 10 + 60;
    unsigned long_at = a_at + 86 + 60 + 158 + 60;
    unsigned b_at = long_at + 84 + 60 + 2 + 60;
    expect_run(kenx({"lib.a"}), 0,
               member_dump("lib.a", "a.o", a_at) + member_dump("lib.a", "longer_name.o/ab", long_at) +
                   member_dump("lib.a", "b.o", b_at),
               "");
    // One file argument: two rows and no totals line.
    expect_run(kenx({"-s", "lib.a"}), 0,
               SIZE_HEADING + hello_o_size_row("lib.a(a.o)") +
                   hello_o_size_row("lib.a(longer_name.o/ab)") + hello_o_size_row("lib.a(b.o)"),
               "");
    // The symbol lister names the archive, before every module.
    expect_run(kenx({"-n", "-o", "lib.a"}), 0,
               hello_o_nm_prefixed("lib.a") + hello_o_nm_prefixed("lib.a") + hello_o_nm_prefixed("lib.a"),
               "");
    put("x", {1});
    expect_run(kenx({"-n", "lib.a", "x"}), 0,
               std::string("\nlib.a:\n") + HELLO_O_NM + "\nlib.a:\n" + HELLO_O_NM + "\nlib.a:\n" + HELLO_O_NM,
               "nm: x: Cannot read object header\n");
}

TEST_F(KenxWalk, MemberNamesAndSizeFields)
{
    struct member_case {
        std::string name_field, size_field;
        std::string shown;  // name in the row, or empty when the walk ends before the member
    };
    const member_case cases[] = {
        {"plain.o", "84", "plain.o"},
        {"slash.o/", "0x54", "slash.o"},      // hexadecimal
        {"octal.o", "0124", "octal.o"},       // octal
        {"//", " +84", "/"},                  // blanks and sign before the digits
        {"/", "84", "/"},
        {"abcdefghijklmnop", "84", "abcdefghijklmnop"},  // the whole field, nothing trimmed
        {"zero.o", "0", ""},                  // size 0 ends the walk
        {"neg.o", "-84", ""},
        {"text.o", "size", ""},               // unparsable
    };
    for (const member_case& c : cases) {
        put("lib.a", archive_bytes({{c.name_field, hello_object(), c.size_field},
                                    {"after.o", hello_object()}}));
        std::string rows = std::string(SIZE_HEADING);
        if (!c.shown.empty())
            rows += hello_o_size_row("lib.a(" + c.shown + ")") + hello_o_size_row("lib.a(after.o)");
        SCOPED_TRACE(c.name_field + " " + c.size_field);
        expect_run(kenx({"-s", "lib.a"}), 0, rows, "");
    }
    // A size of 010 means 8 bytes: the walk goes on 8 bytes into the data, where a member
    // header was put.
    bytes data = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    bytes inner = archive_bytes({{"in.o", hello_object()}});
    data.insert(data.end(), inner.begin() + 8, inner.end());
    put("lib.a", archive_bytes({{"eight", data, "010"}}));
    expect_run(kenx({"-s", "lib.a"}), 0, SIZE_HEADING + hello_o_size_row("lib.a(in.o)"), "");
}

TEST_F(KenxWalk, NestedArchivesAreWalkedInLine)
{
    bytes inner = archive_bytes({{"in1.o", hello_object()}, {"in2.o", hello_object()}});
    put("lib.a", archive_bytes({{"first.o", hello_object()}, {"inner.a", inner},
                                {"last.o", hello_object()}}));
    expect_run(kenx({"-s", "lib.a"}), 0,
               SIZE_HEADING + hello_o_size_row("lib.a(first.o)") + hello_o_size_row("lib.a(in1.o)") +
                   hello_o_size_row("lib.a(in2.o)") + hello_o_size_row("lib.a(last.o)"),
               "");
    // An empty archive prints nothing; a bad object member reports with the archive's name.
    put("empty.a", archive_bytes({}));
    expect_run(kenx({"-s", "empty.a"}), 0, SIZE_HEADING, "");
    bytes bad = hello_object();
    bad[4] = 0;
    put("bad.a", archive_bytes({{"bad.o", bad}, {"ok.o", hello_object()}}));
    expect_run(kenx({"-n", "bad.a"}), 0, HELLO_O_NM, "nm: bad.a: Bad header checksum\n");
    expect_run(kenx({"bad.a"}), 0,
               "ARCHIVEFILE 'bad.a'\nOBJECTFILE 'bad.o'\nError: Bad header checksum\n" +
                   member_dump("bad.a", "ok.o", 8 + 60 + 84 + 60),
               "");
}

TEST_F(KenxWalk, HugeMemberSizes)
{
    // A size far past the end of the file ends the walk after the member.
    put("lib.a", archive_bytes({{"a.o", hello_object(), "9999999999"}, {"b.o", hello_object()}}));
    expect_run(kenx({"-s", "lib.a"}), 0, SIZE_HEADING + hello_o_size_row("lib.a(a.o)"), "");

    // A member of 4 GiB (a sparse file): the next header lies past a 32-bit offset.
    const std::uint64_t big = 4294967296ull;
    bytes head = archive_bytes({{"big", {}, "4294967296"}});
    put("big.a", head);
    std::error_code ec;
    std::filesystem::resize_file(dir + "/big.a", head.size() + big, ec);
    if (ec) GTEST_SKIP() << "no room for a sparse file";
    bytes tail = archive_bytes({{"far.o", hello_object()}});
    std::ofstream f(dir + "/big.a", std::ios::binary | std::ios::app);
    f.write(reinterpret_cast<const char*>(tail.data()) + 8, std::streamsize(tail.size() - 8));
    f.close();
    expect_run(kenx({"-s", "big.a"}), 0, SIZE_HEADING + hello_o_size_row("big.a(far.o)"), "");
    run_result r = kenx({"big.a"});
    EXPECT_NE(r.out.find("STRINGS 1000000ad +0019\n"), std::string::npos) << r.out.substr(0, 400);
}

TEST_F(KenxWalk, ArchiveMadeByAr)
{
    if (std::system("ar --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ar on this host";
    obj_module other;
    other.name = "other";
    other.segs = {{0, 1, 3}};
    other.syms = {{"_other", 0x0080}};
    put("short.o", hello_object());
    put("a_rather_long_module_name.o", object_file_bytes({other}));
    put("exactly16chars.o", hello_object());
    std::string command = "cd '" + dir +
                          "' && ar rc lib.a short.o a_rather_long_module_name.o exactly16chars.o";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The long-name table "//" is skipped; members with long names show as their offset in it.
    expect_run(kenx({"-s", "lib.a"}), 0,
               SIZE_HEADING + hello_o_size_row("lib.a(short.o)") + "3\t0\t0\t3\t3\tlib.a(/0)\n" +
                   hello_o_size_row("lib.a(/29)"),
               "");
    expect_run(kenx({"-n", "lib.a"}), 0, HELLO_O_NM + "00000000 T _other\n" + HELLO_O_NM, "");
}

}  // namespace
