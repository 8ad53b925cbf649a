// kenx reports: the error report of each personality and its place among the lines, and the
// size table's Total row.

#include "kenx_fixture.h"

namespace {

using KenxReport = KenxTest;

TEST_F(KenxReport, ErrorReportsInEachPersonality)
{
    bytes badsum = hello_object();
    badsum[4] = 0x2B;
    put("short", {0xA3, 0x86, 0x01});
    put("badsum.o", badsum);
    put("junk", {'h', 'e', 'l', 'l', 'o'});
    put("arch7", {'!', '<', 'a', 'r', 'c', 'h', '>'});  // too short for an archive
    put("hello.o", hello_object());
    const std::vector<std::string> files = {"missing", "short", "badsum.o", "junk", "arch7", "hello.o"};

    std::vector<std::string> args = files;
    expect_run(kenx(args), 0,
               "Error: Cannot open file\n"
               "OBJECTFILE 'short'\nError: Cannot read object header\n"
               "OBJECTFILE 'badsum.o'\nError: Bad header checksum\n"
               "OBJECTFILE 'junk'\nError: Bad magic number\n"
               "OBJECTFILE 'arch7'\nError: Bad magic number\n" +
                   std::string(HELLO_O_DUMP),
               "");
    args.insert(args.begin(), "-s");
    expect_run(kenx(args), 0,
               SIZE_HEADING + HELLO_O_SIZE_ROW + hello_o_size_row("Total"),
               "size: missing: Cannot open file\n"
               "size: short: Cannot read object header\n"
               "size: badsum.o: Bad header checksum\n"
               "size: junk: Bad magic number\n"
               "size: arch7: Bad magic number\n");
    args[0] = "-n";
    expect_run(kenx(args), 0, std::string("\nhello.o:\n") + HELLO_O_NM,
               "nm: missing: Cannot open file\n"
               "nm: short: Cannot read object header\n"
               "nm: badsum.o: Bad header checksum\n"
               "nm: junk: Bad magic number\n"
               "nm: arch7: Bad magic number\n");
}

TEST_F(KenxReport, ReportsKeepTheirPlaceAmongTheLinesInOneStream)
{
    // Output is buffered in large blocks; an error report on the other stream must still
    // come after the lines printed before it when both streams go to one file.
    put("hello.o", hello_object());
    put("junk", {'h', 'e', 'l', 'l', 'o'});
    expect_run(kenx({"-s", "hello.o", "junk", "hello.o"}, "kenx", true), 0,
               std::string(SIZE_HEADING) + HELLO_O_SIZE_ROW + "size: junk: Bad magic number\n" +
                   HELLO_O_SIZE_ROW + "10\t4\t64\t78\t4e\tTotal\n",
               "");
    expect_run(kenx({"-n", "hello.o", "junk", "hello.o"}, "kenx", true), 0,
               std::string("\nhello.o:\n") + HELLO_O_NM + "nm: junk: Bad magic number\n" +
                   "\nhello.o:\n" + HELLO_O_NM,
               "");
}

TEST_F(KenxReport, SizeTotalsOnlyWithSeveralFiles)
{
    put("hello.o", hello_object());
    put("hello", hello_exec());
    expect_run(kenx({"-s", "hello.o"}), 0, std::string(SIZE_HEADING) + HELLO_O_SIZE_ROW, "");
    expect_run(kenx({"-s", "hello.o", "hello"}), 0,
               std::string(SIZE_HEADING) + HELLO_O_SIZE_ROW + HELLO_EXEC_SIZE_ROW +
                   "29\t8\t48\t85\t55\tTotal\n",
               "");
}

}  // namespace
