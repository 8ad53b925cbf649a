// segsplit end to end: the three output files, every error, which files exist afterwards, and
// outputs and inputs that refuse what segsplit asks of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>

#include "image_fixture.h"
#include "run.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

const std::string SEGSPLIT = SEGSPLIT_PATH;

#ifdef _WIN32
// Used for the expected text of sizes.asm, which is compared with its line ends. The expected
// stderr texts keep a plain \n on both platforms.
const std::string NL = "\r\n";
#else
const std::string NL = "\n";
#endif

// The names probed after a failed run. A case that passes another path, such as no/dir/t, still
// has its normal name checked, and expects it to be absent.
const std::vector<std::string> OUTPUTS = {"text.bin", "data.bin", "sizes.asm"};

// The program runs inside the scratch folder, so relative names in args reach the same files that
// the tests look up through s.path().
run_result segsplit(const scratch& s, const std::vector<std::string>& args)
{
    return run_simple(SEGSPLIT, args, s.dir);
}

run_result split(const scratch& s) { return segsplit(s, {"a.out", "text.bin", "data.bin", "sizes.asm"}); }

// Builds the exact text expected in sizes.asm, order of lines included. The parameters are signed
// because a size can be expected as -1.
std::string sizes(long text, long data, long bss, long alloc)
{
    return "TEXT_SIZE=" + std::to_string(text) + NL + "DATA_SIZE=" + std::to_string(data) + NL +
           "BSS_SIZE=" + std::to_string(bss) + NL + "ALLOC_SIZE=" + std::to_string(alloc) + NL;
}

// The segments come out byte for byte; A_SEP changes nothing; a_total keeps its low 16 bits.
TEST(Segsplit, SplitsTextDataAndSizes)
{
    struct split_case {
        const char* what;
        unsigned flags, total;
        size_t data;
        // The low 16 bits of total, in decimal: 0x1F00 is 7936, and 0x12000 keeps 0x2000, which is
        // 8192.
        long alloc;
    };
    const split_case cases[] = {
        {"plain", 0, 0x1F00, 0x155, 7936},
        {"separate data", 0x20, 0x1F00, 0x155, 7936},
        {"total above 16 bits", 0, 0x12000, 0x155, 8192},
        {"no data", 0, 0x1F00, 0, 7936},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so an output left by one case cannot satisfy the existence
        // checks of the next.
        scratch s;
        exec_fields f;
        f.flags = c.flags;
        f.bss = 0x100;
        f.total = c.total;
        // Both lengths are odd where there is data (0xA05 and 0x155), so a copy rounded to words
        // or blocks would not match. The different second arguments tell text from data.
        bytes text = pattern(0xA05, 1), data = pattern(c.data, 2);
        // The symbol entry must show up in neither segment file.
        write_file(s.path("a.out"), make_exec(f, text, data, {{"sym", 1, 0x12}}));
        run_result r = split(s);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(read_bytes(s.path("text.bin")) == text);
        // Checked apart from the contents: with an empty data segment the expected bytes are empty
        // too, and data.bin must still be created.
        EXPECT_TRUE(file_exists(s.path("data.bin")));
        EXPECT_TRUE(read_bytes(s.path("data.bin")) == data);
        // The header values in decimal: 0xA05 is 2565, 0x155 is 341 and 0x100 is 256.
        EXPECT_EQ(read_file(s.path("sizes.asm")), sizes(2565, long(c.data), 256, c.alloc));
    }
}

// Negative sizes print signed, as the header holds them.
TEST(Segsplit, SizesAreSignedDecimal)
{
    scratch s;
    exec_fields f;
    // As a signed 32-bit number this is -1, which is what BSS_SIZE must show instead of
    // 4294967295.
    f.bss = 0xFFFFFFFF;
    write_file(s.path("a.out"), make_exec(f, {}, {}));
    run_result r = split(s);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(s.path("sizes.asm")), sizes(0, 0, -1, 0));
}

// One argument too few and one too many. The input is a valid executable, so the count is the sole
// reason to stop, and it must be noticed before any output is created.
TEST(Segsplit, WrongArgumentCountGivesUsage)
{
    scratch s;
    write_file(s.path("a.out"), make_exec(exec_fields(), pattern(4, 0), {}));
    for (const auto& args : {std::vector<std::string>{"a.out", "text.bin", "data.bin"},
                             std::vector<std::string>{"a.out", "text.bin", "data.bin",
                                                      "sizes.asm", "extra"}}) {
        run_result r = segsplit(s, args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "segsplit: Usage: segsplit a.out text.bin data.bin sizes.asm\n");
        for (const auto& o : OUTPUTS) EXPECT_FALSE(file_exists(s.path(o))) << o;
    }
}

// Each failure, early or midway: no output is left.
TEST(Segsplit, ErrorsLeaveNoOutput)
{
    exec_fields f;
    bytes good = make_exec(f, pattern(0x30, 3), pattern(0x800, 4));
    bytes magic = good;
    magic[0] = 0xA3;
    magic[1] = 0x86;
    bytes cut_data = good;
    cut_data.resize(32 + 0x30 + 0x500);
    bytes cut_text = good;
    cut_text.resize(32 + 0x10);
    bytes negative_text = good;
    negative_text[8] = 0xC0;  // a_text = 0xFFFFFFC0: data would start before the file
    negative_text[9] = negative_text[10] = negative_text[11] = 0xFF;
    struct error_case {
        const char* what;
        bytes input;  // empty: no input file
        std::vector<std::string> args;
        const char* err;
    };
    const std::vector<std::string> std_args = {"a.out", "text.bin", "data.bin", "sizes.asm"};
    const error_case cases[] = {
        {"missing input", {}, std_args, "Cannot open input file"},
        {"short header", bytes(20, 1), std_args, "Incomplete executable header"},
        {"object module", magic, std_args, "Input file has bad magic number"},
        {"text cut short", cut_text, std_args, "Error reading segment from executable"},
        {"data cut short", cut_data, std_args, "Error reading segment from executable"},
        {"data before file start", negative_text, std_args, "Cannot seek to start of data"},
        {"text file not creatable", good, {"a.out", "no/dir/t", "data.bin", "sizes.asm"},
         "Cannot open output file"},
        {"sizes file not creatable", good, {"a.out", "text.bin", "data.bin", "no/dir/s"},
         "Cannot open output file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch s;
        if (!c.input.empty()) write_file(s.path("a.out"), c.input);
        run_result r = segsplit(s, c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string("segsplit: ") + c.err + "\n");
        std::vector<std::string> left;
        if (!c.input.empty()) left.push_back("a.out");
        EXPECT_EQ(names_in(s), left);
    }
}

// No output may be the executable itself, nor another output, by whatever name reaches it: the
// run is refused before anything is created or emptied.
TEST(Segsplit, RefusesToOverwriteAnInputOrAnotherOutput)
{
    namespace fs = std::filesystem;
    const std::string INPUT = "segsplit: Output file would overwrite an input file\n";
    const std::string OUTPUT = "segsplit: Output file would overwrite another output file\n";
    struct guard_case {
        const char* what;
        std::vector<std::string> args;
        std::string link;  // "hard" or "sym": made as the case says, before the run
        // A reference, because the loop compares its address with that of INPUT to learn which
        // kind of case it has. Bind it to INPUT or OUTPUT, not to a new string with equal text.
        const std::string& err;
    };
    std::vector<guard_case> cases = {
        {"text file", {"a.out", "a.out", "data.bin", "sizes.asm"}, "", INPUT},
        {"data file by path", {"a.out", "text.bin", "./a.out", "sizes.asm"}, "", INPUT},
        {"sizes file", {"a.out", "text.bin", "data.bin", "a.out"}, "", INPUT},
        {"hard link", {"a.out", "text.bin", "data.bin", "sizes.asm"}, "hard", INPUT},
        {"symbolic link", {"a.out", "text.bin", "data.bin", "sizes.asm"}, "sym", INPUT},
        {"text and data one name", {"a.out", "t.bin", "t.bin", "s.asm"}, "", OUTPUT},
        {"text and sizes one name", {"a.out", "t.bin", "d.bin", "t.bin"}, "", OUTPUT},
        {"data and sizes one name", {"a.out", "t.bin", "d.bin", "d.bin"}, "", OUTPUT},
        {"existing text and data by path", {"a.out", "old.bin", "./old.bin", "s.asm"}, "",
         OUTPUT},
        {"existing data and sizes by hard link", {"a.out", "t.bin", "old.bin", "old.lnk"},
         "hard", OUTPUT},
        {"existing text and sizes by symbolic link", {"a.out", "old.bin", "d.bin", "old.lnk"},
         "sym", OUTPUT},
    };
#ifdef _WIN32
    // Names that differ in case only name one file here.
    cases.push_back({"text and data by case", {"a.out", "t.bin", "T.BIN", "s.asm"}, "", OUTPUT});
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch s;
        write_file(s.path("a.out"), make_exec(exec_fields(), pattern(0x10, 5), pattern(0x10, 6)));
        // Present in every case, so outputs that exist before the run are covered as well as names
        // not created yet.
        write_file(s.path("old.bin"), pattern(0x20, 7));
        // The link's target: the executable, or the existing output old.bin.
        const bool to_input = &c.err == &INPUT;
        const std::string target = to_input ? "a.out" : "old.bin";
        // The link takes the name of an output that the case passes: a hard link to the executable
        // stands in for data.bin, a symbolic one for sizes.asm. Without a link the name goes
        // unused.
        const std::string link = to_input ? (c.link == "hard" ? "data.bin" : "sizes.asm") : "old.lnk";
        std::error_code ec;
        if (c.link == "hard") fs::create_hard_link(s.path(target), s.path(link), ec);
        // The target stays a bare name because a symbolic link is resolved from its own folder.
        // The hard link above needs full paths, being resolved from the test's working folder.
        if (c.link == "sym") fs::create_symlink(target, s.path(link), ec);
        if (ec) {
            // Windows without the right to make symbolic links; the other cases still run.
            std::cout << "case not run here: " << c.what << ": " << ec.message() << "\n";
            continue;
        }
        // Taken after the links are made, so that they belong to the state the run must leave
        // alone.
        const auto before = folder_state(s.dir);
        run_result r = segsplit(s, c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(folder_state(s.dir) == before) << "a file was created or changed";
    }
}

// Two names for one output that is not there yet, through a link (to the file, to its folder):
// they are found to meet before anything is created.
TEST(Segsplit, RefusesOutputsThatMeetOnlyOnceMade)
{
    namespace fs = std::filesystem;
    struct late_case {
        const char* what;
        std::vector<std::string> args;
        std::string link;  // made as a symbolic link to t.bin, which does not exist yet
    };
    const late_case cases[] = {
        {"data by a link", {"a.out", "t.bin", "d.lnk", "s.asm"}, "d.lnk"},
        {"sizes by a link", {"a.out", "t.bin", "d.bin", "s.lnk"}, "s.lnk"},
        {"text through a linked folder", {"a.out", "here/t.bin", "d.bin", "t.bin"}, "here"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch s;
        write_file(s.path("a.out"), make_exec(exec_fields(), pattern(0x30, 8), pattern(0x18, 9)));
        std::error_code ec;
        if (c.link == "here")
            fs::create_directory_symlink(".", s.path(c.link), ec);
        else if (!c.link.empty())
            fs::create_symlink("t.bin", s.path(c.link), ec);
        if (ec) {
            std::cout << "case not run here: " << c.what << ": " << ec.message() << "\n";
            continue;
        }
        const auto before = folder_state(s.dir);
        run_result r = segsplit(s, c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "segsplit: Output file would overwrite another output file\n");
        EXPECT_TRUE(folder_state(s.dir) == before) << "a file was created or changed";
    }
}

TEST(Segsplit, RefusesOutputsThatSpellOneNameBeforeWritingAny)
{
    // Names that do not exist yet are compared as the file system reads them; on Windows
    // without regard to case, beyond ASCII too.
    std::vector<std::vector<std::string>> cases = {
        {"a.out", "t.bin", "./t.bin", "s.asm"},
        {"a.out", "t.bin", "d.bin", "sub/../t.bin"},
        {"a.out", "t.bin", ".//d.bin", "d.bin"},
    };
#ifdef _WIN32
    cases.push_back({"a.out", "\xC3\x84.bin", "\xC3\xA4.bin", "s.asm"});  // Ä.bin, ä.bin
#endif
    for (const auto& args : cases) {
        SCOPED_TRACE(args[2] + " " + args[3]);
        scratch s;
        write_file(s.path("a.out"), make_exec(exec_fields(), pattern(0x30, 8), pattern(0x18, 9)));
        std::filesystem::create_directory(s.path("sub"));
        run_result r = segsplit(s, args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "segsplit: Output file would overwrite another output file\n");
        for (const std::string& name : {args[1], args[2], args[3]})
            EXPECT_FALSE(file_exists(s.path(name))) << name;
    }
}

// /dev/full accepts every write into the stream buffer and refuses it when the buffer goes
// out; there is no such device on Windows.  Nor are there pipes named by a descriptor path.
#ifndef _WIN32
// Each output in turn is /dev/full, written in place: no other output is left.
TEST(SegsplitFailures, OutputRefusesWrites)
{
    if (!file_exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this host";
    const bytes text = pattern(0x3000, 3), data = pattern(0x10, 4);
    struct write_case {
        const char* what;
        std::vector<std::string> args;
    };
    const write_case cases[] = {
        // 12 KiB of text: a write inside the copy falls short.
        {"text file", {"a.out", "/dev/full", "data.bin", "sizes.asm"}},
        // 16 bytes of data: the refusal comes when the file is closed.
        {"data file", {"a.out", "text.bin", "/dev/full", "sizes.asm"}},
        {"sizes file", {"a.out", "text.bin", "data.bin", "/dev/full"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch s;
        write_file(s.path("a.out"), make_exec(exec_fields(), text, data));
        run_result r = segsplit(s, c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "segsplit: Error writing output file\n");
        EXPECT_EQ(names_in(s), std::vector<std::string>{"a.out"});
    }
}

// a_hlen is one byte, so the seek to the text is always within range; only an input that
// cannot seek at all refuses it.  The executable comes through a pipe, named by its
// descriptor; the write end is closed first, so the tool never waits for more.
TEST(SegsplitFailures, UnseekableInputCannotSeekToText)
{
    if (!file_exists("/dev/fd")) GTEST_SKIP() << "no /dev/fd on this host";
    bytes exe = make_exec(exec_fields(), pattern(0x10, 5), pattern(0x10, 6));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], exe.data(), exe.size()), ssize_t(exe.size()));
    close(fds[1]);
    scratch s;
    run_result r =
        segsplit(s, {"/dev/fd/" + std::to_string(fds[0]), "text.bin", "data.bin", "sizes.asm"});
    close(fds[0]);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "segsplit: Cannot seek to start of text\n");
    EXPECT_TRUE(names_in(s).empty());
}

// segsplit writes nothing to standard output: a full one changes nothing.
TEST(SegsplitFailures, FullStandardOutputChangesNothing)
{
    scratch s;
    write_file(s.path("a.out"), make_exec(exec_fields(), pattern(0x10, 5), pattern(0x10, 6)));
    run_spec spec;
    spec.program = SEGSPLIT;
    spec.argv = {SEGSPLIT, "a.out", "text.bin", "data.bin", "sizes.asm"};
    spec.cwd = s.dir;
    spec.stdout_path = "/dev/full";
    run_result r = run_program(spec);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(read_bytes(s.path("data.bin")) == pattern(0x10, 6));
}
#endif

}  // namespace
