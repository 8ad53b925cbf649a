// What romweld and segsplit share in image_io.h, end to end: the seek and write failures
// (offsets from the header or the symbol table that fall outside 0..0x7FFFFFFF, outputs that
// refuse what is written) and the check of standard output.
// No case makes a tool write far into a file: each one fails before the first byte would land
// beyond a few hundred bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "image_fixture.h"
#include "run.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

const std::string ROMWELD = ROMWELD_PATH;
constexpr unsigned EXT_TEXT = 0x12, EXT_DATA = 0x13;
constexpr unsigned SEP = 0x20;

exec_fields fields(unsigned total, unsigned flags = 0)
{
    exec_fields f;
    f.total = total;
    f.flags = flags;
    return f;
}

// Overwrites a 4-byte little-endian header field, for sizes that no segment bytes back.
bytes with_field(bytes b, size_t offset, std::int32_t value)
{
    std::uint32_t v = std::uint32_t(value);
    for (int i = 0; i < 4; i++) b.at(offset + size_t(i)) = std::uint8_t(v >> (8 * i));
    return b;
}
constexpr size_t A_TEXT = 8, A_DATA = 12;

// A boot executable that patches nothing: 16 bytes of text, 16 bytes of room.
const bytes BOOT_TEXT = pattern(0x10, 0x40);
bytes plain_boot() { return make_exec(fields(0x10), BOOT_TEXT, {}, {{"x", 0, 0}}); }

// Offsets out of range, from the boot header, a later header or a patch slot: the run fails
// with the offset's message, after what it copied before, and leaves no image.
TEST(RomweldFailures, OffsetsOutsideTheFileRange)
{
    struct offset_case {
        const char* what;
        bytes boot;
        bytes a1;  // empty: only the boot executable is given
        std::string out;
        std::string err;
    };
    const bytes empty_boot = make_exec(fields(0x10), {}, {}, {{"x", 0, 0}});
    const bytes sep_a1 = make_exec(fields(0, SEP), {}, {});
    const bytes sep_text = pattern(0x21, 0x80), sep_data = pattern(0x10, 0xC0);
    const bytes a1_text = pattern(0x10, 0x20);
    const offset_case cases[] = {
        // a_hlen + a_text + a_data = 32 - 256: before the start of the file.
        {"symbols before the file", with_field(empty_boot, A_TEXT, -256), {}, "",
         "romweld:boot.out: Cannot seek to start of symbols\n"},
        // 32 + 0x7FFFFFE0 = 0x80000000, one past the largest offset.
        {"symbols past the offset range", with_field(empty_boot, A_DATA, 0x7FFFFFE0), {}, "",
         "romweld:boot.out: Cannot seek to start of symbols\n"},
        // Separate data at a_hlen + a_text = 32 - 33 = -1 in the executable.
        {"input segment before the file", plain_boot(), with_field(sep_a1, A_TEXT, -33),
         "File boot.out       seg=0x0000 text=0x0001 data=0x0001\n"
         "File a1.out         seg=0x0001 text=0xfffffffe data=0x0000\n",
         "romweld:a1.out: Cannot seek to start of input segment\n"},
        // The executable's data is at 32 - 32 = 0, but in the image at 0x10 - 32 = -16.
        {"output segment before the image", plain_boot(), with_field(sep_a1, A_TEXT, -32),
         "File boot.out       seg=0x0000 text=0x0001 data=0x0001\n"
         "File a1.out         seg=0x0001 text=0xfffffffe data=0x0000\n",
         "romweld:a1.out: Cannot seek to start of output segment\n"},
        // A data slot of a separate boot executable counts from its data at 0x30:
        // 0x7FFFFFD0 + 0x30 = 0x80000000.  The error names the image being patched in.
        {"patch slot past the offset range",
         make_exec(fields(0x20, SEP), sep_text, sep_data, {{"__seg1_d", 0x7FFFFFD0, EXT_DATA}}),
         make_exec(fields(0x10), a1_text, {}),
         "File boot.out       seg=0x0000 text=0x0002 data=0x0002\n"
         "File a1.out         seg=0x0005 text=0x0001 data=0x0001\n"
         "Patch at offset 0x80000000 = 0005\n",
         "romweld:a1.out: Cannot seek to patch binary\n"},
        // The seek to the last offset succeeds; the second byte of the word has no place.
        {"patch at the last offset",
         make_exec(fields(0x10), BOOT_TEXT, {}, {{"__seg0_t", 0x7FFFFFFF, EXT_TEXT}}), {},
         "File boot.out       seg=0x0000 text=0x0001 data=0x0001\n"
         "Patch at offset 0x7fffffff = 0000\n",
         "romweld:boot.out: Error patching output file\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch s;
        write_file(s.path("boot.out"), c.boot);
        std::vector<std::string> args = {"mem.bin", "boot.out"};
        if (!c.a1.empty()) {
            write_file(s.path("a1.out"), c.a1);
            args.push_back("a1.out");
        }
        run_result r = run_simple(ROMWELD, args, s.dir);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(file_exists(s.path("mem.bin")));
    }
}

// /dev/full accepts every write into the stream buffer and refuses it when the buffer goes
// out; there is no such device on Windows.  Nor are there pipes named by a descriptor path.
#ifndef _WIN32
const std::string SEGSPLIT = SEGSPLIT_PATH;

TEST(RomweldFailures, ImageRefusesWrites)
{
    if (!file_exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this host";
    struct write_case {
        const char* what;
        bytes boot;
        std::string out;
    };
    const write_case cases[] = {
        // 64 KiB: more than a stream buffer holds, so a write inside the copy falls short.
        {"during the copy", make_exec(fields(0), pattern(0x10000, 1), {}, {{"x", 0, 0}}),
         "File boot.out       seg=0x0000 text=0x1000 data=0x0000\n"},
        // The copy reaches the image end and stays buffered until the output is closed.
        {"when closing", make_exec(fields(0x20), pattern(0x20, 2), {}, {{"x", 0, 0}}),
         "File boot.out       seg=0x0000 text=0x0002 data=0x0002\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch s;
        write_file(s.path("boot.out"), c.boot);
        run_result r = run_simple(ROMWELD, {"/dev/full", "boot.out"}, s.dir);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "romweld:boot.out: Error writing output file\n");
        EXPECT_EQ(names_in(s), std::vector<std::string>{"boot.out"});
    }
}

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
        run_result r = run_simple(SEGSPLIT, c.args, s.dir);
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
    run_result r = run_simple(
        SEGSPLIT, {"/dev/fd/" + std::to_string(fds[0]), "text.bin", "data.bin", "sizes.asm"},
        s.dir);
    close(fds[0]);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "segsplit: Cannot seek to start of text\n");
    EXPECT_TRUE(names_in(s).empty());
}

run_result with_stdout_full(const std::string& program, const std::vector<std::string>& args,
                            const scratch& s)
{
    run_spec spec;
    spec.program = program;
    spec.argv.push_back(program);
    spec.argv.insert(spec.argv.end(), args.begin(), args.end());
    spec.cwd = s.dir;
    spec.stdout_path = "/dev/full";
    return run_program(spec);
}

// romweld's report cannot be written: the failure comes after what was said before, with no
// name as no input is concerned, and the run fails, so the image it made is not kept.
TEST(RomweldFailures, UnwritableReportFailsTheRun)
{
    scratch s;
    write_file(s.path("boot.out"), plain_boot());
    write_file(s.path("junk.out"), bytes(32, 0));
    run_result r = with_stdout_full(ROMWELD, {"mem.bin", "boot.out"}, s);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "romweld:: Error writing standard output\n");
    EXPECT_EQ(names_in(s), (std::vector<std::string>{"boot.out", "junk.out"}));
    r = with_stdout_full(ROMWELD, {"mem.bin", "boot.out", "junk.out"}, s);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "romweld:junk.out: Input file has bad magic number\n"
              "romweld:: Error writing standard output\n");
}

// segsplit writes nothing to standard output: a full one changes nothing.
TEST(SegsplitFailures, FullStandardOutputChangesNothing)
{
    scratch s;
    write_file(s.path("a.out"), make_exec(exec_fields(), pattern(0x10, 5), pattern(0x10, 6)));
    run_result r = with_stdout_full(SEGSPLIT, {"a.out", "text.bin", "data.bin", "sizes.asm"}, s);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(read_bytes(s.path("data.bin")) == pattern(0x10, 6));
}
#endif

}  // namespace
