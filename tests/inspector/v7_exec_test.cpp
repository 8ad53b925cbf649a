// Seventh-edition executables: dump, size row, kinds, and the refusal of the symbol lister.
#include "kenx_fixture.h"

namespace {

using KenxV7 = KenxTest;

TEST_F(KenxV7, WorkedExampleDumpAndSize)
{
    put("old", old_v7());
    expect_run(kenx({"old"}), 0, OLD_V7_DUMP, "");
    expect_run(kenx({"-s", "old"}), 0, SIZE_HEADING + std::string(OLD_V7_SIZE_ROW), "");
}

TEST_F(KenxV7, KindNamesAndEntryLine)
{
    struct kind_case {
        std::uint8_t lo, hi;
        const char* type_line;
    };
    const kind_case cases[] = {
        {0x05, 0x01, "TYPE: overlay\n"},        {0x07, 0x01, "TYPE: impure\n"},
        {0x08, 0x01, "TYPE: read-only text\n"}, {0x09, 0x01, "TYPE: pure\n"},
        {0x0B, 0x01, "TYPE: demand load\n"},    {0x00, 0x01, "TYPE: (unknown)\n"},
        {0xA3, 0x01, "TYPE: (unknown)\n"},  // second byte 0x01 wins over the object magic
    };
    for (const kind_case& c : cases) {
        bytes b = old_v7();
        b[0] = c.lo;
        b[1] = c.hi;
        put("old", b);
        run_result r = kenx({"old"});
        EXPECT_TRUE(starts_with(r.out, std::string("OBJECTFILE 'old'\n") + c.type_line + "\n"))
            << r.out;
        EXPECT_EQ(r.out.find("a_entry"), std::string::npos);
    }
    bytes b = old_v7();
    b[10] = 0x34;
    b[11] = 0x12;
    put("old", b);
    EXPECT_TRUE(starts_with(kenx({"old"}).out,
                            "OBJECTFILE 'old'\nTYPE: impure\na_entry  = 0x00001234\n\ntext"));
}

TEST_F(KenxV7, SegmentsCutShortAndTotals)
{
    // 4 bytes of text claimed, 2 present: the dump shows what is there and the data is empty.
    bytes b = old_v7();
    b.resize(18);
    put("old", b);
    put("hello", hello_exec());
    run_result r = kenx({"old"});
    EXPECT_NE(r.out.find("TEXTSEG\n" + dump_lines({0xb8, 0x01}) + "DATASEG\n"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - 8), "DATASEG\n");
    // Seventh-edition rows count in the totals like any other.
    expect_run(kenx({"-s", "old", "hello"}), 0,
               std::string(SIZE_HEADING) + OLD_V7_SIZE_ROW + HELLO_EXEC_SIZE_ROW +
                   "28\t8\t16\t52\t34\tTotal\n",
               "");
}

TEST_F(KenxV7, SymbolListerEndsTheRunAtOnce)
{
    put("old", old_v7());
    put("hello.o", hello_object());
    expect_run(kenx({"-n", "old", "hello.o"}), 1, "",
               "nm: old: Symbol table not supported for v7\n");
    // Files before it are listed; nothing after it is examined.
    expect_run(kenx({"hello.o", "old", "hello.o"}, "nm"), 1,
               "\nhello.o:\n" + HELLO_O_NM,
               "nm: old: Symbol table not supported for v7\n");
}

}  // namespace
