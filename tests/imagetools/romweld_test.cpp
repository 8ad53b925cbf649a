// romweld end to end: layout, patches, report lines, every error and the overwrite guard, the
// file offsets it refuses, and images and reports that refuse what is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "image_fixture.h"
#include "run.h"

namespace {

const std::string ROMWELD = ROMWELD_PATH;
constexpr unsigned EXT_TEXT = 0x12, EXT_DATA = 0x13, EXT_BSS = 0x14;
constexpr unsigned SEP = 0x20;

// The scratch directory is the working directory, so tests pass bare names such as boot.out and
// can expect exactly those names in messages.
run_result romweld(const scratch& s, const std::vector<std::string>& args)
{
    return run_simple(ROMWELD, args, s.dir);
}

// Total is the room the image reserves. In a plain executable it covers text and data together;
// with flag 0x20 it covers only the part from the separate data on, and the text takes its own
// size, aligned up to 16, before it.
exec_fields fields(unsigned total, unsigned flags = 0)
{
    exec_fields f;
    f.total = total;
    f.flags = flags;
    return f;
}

// Copies `src` into `image` at `at`, growing it as needed.
void place(bytes& image, size_t at, const bytes& src)
{
    if (image.size() < at + src.size()) image.resize(at + src.size());
    std::copy(src.begin(), src.end(), image.begin() + std::ptrdiff_t(at));
}

// Stores the low 16 bits of v, low byte first. Unlike place it never grows the image: at() throws
// when a slot lies outside, so an expected image must have its full size first.
void put_word(bytes& image, size_t at, unsigned v)
{
    image.at(at) = std::uint8_t(v);
    image.at(at + 1) = std::uint8_t(v >> 8);
}

// Overwrites a 4-byte little-endian header field, for sizes that no segment bytes back.
bytes with_field(bytes b, size_t offset, std::int32_t value)
{
    std::uint32_t v = std::uint32_t(value);
    for (int i = 0; i < 4; i++) b.at(offset + size_t(i)) = std::uint8_t(v >> (8 * i));
    return b;
}
constexpr size_t A_TEXT = 8, A_DATA = 12;

// Three executables laid out one after another; the boot one patches three of them.
TEST(Romweld, WorkedExampleLaysOutAndPatchesThreeImages)
{
    scratch s;
    bytes boot_text = pattern(0x123, 1), boot_data = pattern(0x40, 2);
    bytes p1_text = pattern(0xA05, 3), p1_data = pattern(0x155, 4);
    bytes p2_text = pattern(0x1234, 5), p2_data = pattern(0x321, 6);
    // All slots lie in the boot data, which follows the text directly at 0x123 and ends at 0x163.
    // The boot executable is plain, so the symbol values serve unchanged as image offsets. The
    // entry for __seg3_t has no matching program and must leave its two bytes alone.
    write_file(s.path("boot.out"),
               make_exec(fields(0x400), boot_text, boot_data,
                         {{"start", 0, EXT_TEXT},
                          {"__seg1_t", 0x130, EXT_DATA},
                          {"__seg1_d", 0x132, EXT_DATA},
                          {"__seg2_t", 0x134, EXT_DATA},
                          {"__seg2_d", 0x136, EXT_DATA},
                          {"__seg0_d", 0x138, EXT_DATA},
                          {"__seg3_t", 0x13A, EXT_DATA}}));
    write_file(s.path("prog1.out"), make_exec(fields(0x1F00), p1_text, p1_data));
    write_file(s.path("prog2.out"), make_exec(fields(0x2000, 0x20), p2_text, p2_data));

    run_result r = romweld(s, {"mem.bin", "boot.out", "prog1.out", "prog2.out"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // Segment numbers are image offsets divided by 16. prog1 starts at 0x400, giving 0x40, and
    // prog2 at 0x400 + 0x1F00 = 0x2300, giving 0x230. The text column drops the remainder: 0x123
    // shows as 0x12. An image's patches follow its own File line, so __seg0_d comes first although
    // it stands fifth in the symbol table.
    EXPECT_EQ(r.out,
              "File boot.out       seg=0x0000 text=0x0012 data=0x0040\n"
              "Patch at offset 0x00138 = 0000\n"
              "File prog1.out      seg=0x0040 text=0x00a0 data=0x01f0\n"
              "Patch at offset 0x00130 = 0040\n"
              "Patch at offset 0x00132 = 0040\n"
              "File prog2.out      seg=0x0230 text=0x0123 data=0x0200\n"
              "Patch at offset 0x00134 = 0230\n"
              "Patch at offset 0x00136 = 0354\n"
              "Output file size 22Kb\n");
#ifdef _WIN32
    // The report is text, so each line ends in CR LF on Windows; raw_out must begin with such a
    // line.
    EXPECT_EQ(r.raw_out.find("File boot.out       seg=0x0000 text=0x0012 data=0x0040\r\n"), 0u);
#endif

    // prog2 has separate data, so its text of 0x1234 bytes is aligned up to 0x1240 and its data
    // starts at 0x2300 + 0x1240 = 0x3540. Adding its total of 0x2000 gives the end, 0x5540. That
    // is 21824 bytes, a little over 21 Kb, which the report rounds up to 22.
    bytes want(0x5540, 0);
    place(want, 0, boot_text);
    place(want, 0x123, boot_data);
    place(want, 0x400, p1_text);
    // Data of a plain executable follows its text without alignment, here at the odd offset 0xE05.
    place(want, 0x400 + 0xA05, p1_data);
    place(want, 0x2300, p2_text);
    place(want, 0x3540, p2_data);
    // The words go in after the segments because the slots overlie boot data. Both slots of prog1
    // get 0x40, as plain text and data share a segment; those of prog2 differ, 0x230 for text and
    // 0x354 for data.
    put_word(want, 0x130, 0x0040);
    put_word(want, 0x132, 0x0040);
    put_word(want, 0x134, 0x0230);
    put_word(want, 0x136, 0x0354);
    put_word(want, 0x138, 0x0000);
    bytes got = read_bytes(s.path("mem.bin"));
    ASSERT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want);
}

// Usage allows the image, the boot executable and up to nine programs, eleven arguments in all.
// One argument is too few and twelve is one too many. boot.out exists, so a missing input cannot
// be the cause of the failure.
TEST(Romweld, WrongArgumentCountGivesUsageAndCreatesNothing)
{
    scratch s;
    write_file(s.path("boot.out"), make_exec(fields(0x100), pattern(16, 0), {}, {{"x", 0, 0}}));
    std::vector<std::string> twelve = {"mem.bin"};
    for (int i = 0; i < 11; i++) twelve.push_back("boot.out");
    for (const auto& args : {std::vector<std::string>{"mem.bin"}, twelve}) {
        run_result r = romweld(s, args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "romweld:: Usage: romweld mem.bin boot.out [a1.out] ... [a9.out]\n");
        EXPECT_FALSE(file_exists(s.path("mem.bin")));
    }
}

// Failures of the boot executable, before and right after the image file is opened: no image
// is left.
TEST(Romweld, BootExecutableErrors)
{
    struct error_case {
        const char* what;
        bytes boot;         // empty: the file is not created
        std::string image;  // output name
        const char* err;
    };
    bytes good = make_exec(fields(0x100), pattern(16, 0), {}, {{"x", 0, 0}});
    bytes bad_magic = good;
    bad_magic[1] = 0x04;
    bytes stripped = make_exec(fields(0x100), pattern(16, 0), {});
    exec_fields long_hdr = fields(0x100);
    long_hdr.hlen = 48;
    bytes cut_header = make_exec(long_hdr, {}, {}, {{"x", 0, 0}});
    cut_header.resize(40);
    const error_case cases[] = {
        {"missing", {}, "mem.bin", "romweld:boot.out: Cannot open input file\n"},
        {"short", bytes(31, 1), "mem.bin", "romweld:boot.out: Incomplete executable header\n"},
        {"magic", bad_magic, "mem.bin", "romweld:boot.out: Input file has bad magic number\n"},
        {"output", good, "no/such/dir/mem.bin", "romweld:boot.out: Cannot open output file\n"},
        {"stripped", stripped, "mem.bin", "romweld:boot.out: Input file has been stripped!\n"},
        {"long header cut short", cut_header, "mem.bin",
         "romweld:boot.out: Incomplete executable header\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch s;
        if (!c.boot.empty()) write_file(s.path("boot.out"), c.boot);
        run_result r = romweld(s, {c.image, "boot.out"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(names_in(s).size(), c.boot.empty() ? 0u : 1u) << "an image was left";
    }
}

// A later executable fails after the earlier ones were placed and patched: no image is left.
TEST(Romweld, LaterFailuresLeaveNoImage)
{
    bytes boot_text = pattern(0x20, 7);
    bytes boot = make_exec(fields(0x40), boot_text, {}, {{"__seg1_t", 4, EXT_TEXT}});
    bytes cut = make_exec(fields(0x100), pattern(0x50, 8), {});
    cut.resize(32 + 0x30);
    bytes bad = make_exec(fields(0x100), pattern(0x50, 8), {});
    bad[0] = 0xA3;
    struct later_case {
        const char* what;
        bytes second;
        std::string out;
        std::string err;
    };
    const later_case cases[] = {
        {"ends inside its text", cut,
         "File boot.out       seg=0x0000 text=0x0002 data=0x0004\n"
         "File a1.out         seg=0x0004 text=0x0005 data=0x0010\n",
         "romweld:a1.out: Error reading segment from executable\n"},
        {"bad magic", bad, "File boot.out       seg=0x0000 text=0x0002 data=0x0004\n",
         "romweld:a1.out: Input file has bad magic number\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch s;
        write_file(s.path("boot.out"), boot);
        write_file(s.path("a1.out"), c.second);
        run_result r = romweld(s, {"mem.bin", "boot.out", "a1.out"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(names_in(s), (std::vector<std::string>{"a1.out", "boot.out"}));
    }
}

// With both totals zero the image ends at offset 0, and the final step that fixes its length
// fails. The message carries the name of the last executable, and no size line is printed. The
// second executable needs no symbols; only the boot one does.
TEST(Romweld, EmptyImagesCannotSeekToEnd)
{
    scratch s;
    write_file(s.path("boot.out"), make_exec(fields(0), {}, {}, {{"x", 0, 0}}));
    write_file(s.path("a1.out"), make_exec(fields(0), {}, {}));
    run_result r = romweld(s, {"mem.bin", "boot.out", "a1.out"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out,
              "File boot.out       seg=0x0000 text=0x0000 data=0x0000\n"
              "File a1.out         seg=0x0000 text=0x0000 data=0x0000\n");
    EXPECT_EQ(r.err, "romweld:a1.out: Cannot seek to end of output\n");
}

// Which symbol entries patch a slot, and which are passed over.
TEST(Romweld, PatchSymbolSelection)
{
    scratch s;
    // Each refused entry names a slot of its own, so accepting one by mistake would change bytes
    // that the full image comparison covers. When a name occurs twice with accepted classes, the
    // later entry wins: 0x1C is patched and 0x1A keeps its text bytes.
    write_file(s.path("boot.out"),
               make_exec(fields(0x100), pattern(0x40, 9), {},
                         {{"__seg1_t", 0x10, 0x1A},   // C_STAT: no
                          {"__seg1_t", 0x12, 0x11},   // N_ABS: no
                          {"__segx_t", 0x14, EXT_TEXT},  // not a digit
                          {"__seg1_q", 0x16, EXT_TEXT},  // neither t nor d
                          {"__seg1-t", 0x18, EXT_TEXT},  // no underscore
                          {"__seg1_t", 0, EXT_TEXT},     // slot 0: never written
                          {"__seg1_d", 0x1A, EXT_BSS},   // replaced by the next one
                          {"__seg1_d", 0x1C, EXT_TEXT},
                          {"__seg0_t", 0x1E, EXT_TEXT}}));
    write_file(s.path("a1.out"), make_exec(fields(0x10), pattern(0x10, 10), {}));
    run_result r = romweld(s, {"mem.bin", "boot.out", "a1.out"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "File boot.out       seg=0x0000 text=0x0004 data=0x0010\n"
              "Patch at offset 0x0001e = 0000\n"
              "File a1.out         seg=0x0010 text=0x0001 data=0x0001\n"
              "Patch at offset 0x0001c = 0010\n"
              "Output file size 1Kb\n");
    // The boot text ends at 0x40 but its total reserves 0x100 bytes; the gap must read as zeros.
    bytes want(0x110, 0);
    place(want, 0, pattern(0x40, 9));
    place(want, 0x100, pattern(0x10, 10));
    put_word(want, 0x1C, 0x10);
    put_word(want, 0x1E, 0);
    EXPECT_EQ(hex_of(read_bytes(s.path("mem.bin"))), hex_of(want));
}

// An A_SEP boot executable with a text size that is no multiple of 16: its data lands at the
// text size aligned up, and so do its data and bss slots.
TEST(Romweld, SeparateDataSlotsCountFromAlignedData)
{
    scratch s;
    bytes text = pattern(0x21, 11), data = pattern(0x10, 12);
    // Text of 0x21 bytes aligns up to 0x30, so slot 0x2 lands at 0x32, 0x4 at 0x34 and 0x6 at
    // 0x36. The data segment is 0x30 / 16 = 3. The next image starts after the total of 0x20, at
    // 0x50, which is segment 5.
    write_file(s.path("boot.out"), make_exec(fields(0x20, 0x20), text, data,
                                             {{"__seg0_d", 0x2, EXT_DATA},
                                              {"__seg0_t", 0x4, EXT_DATA},
                                              {"__seg1_t", 0x6, EXT_BSS}}));
    write_file(s.path("a1.out"), make_exec(fields(0x10), pattern(0x10, 13), {}));
    run_result r = romweld(s, {"mem.bin", "boot.out", "a1.out"});
    EXPECT_EQ(r.status, 0);
    // For one image the text slot is patched before the data slot, whatever their order in the
    // symbol table.
    EXPECT_EQ(r.out,
              "File boot.out       seg=0x0000 text=0x0002 data=0x0002\n"
              "Patch at offset 0x00034 = 0000\n"
              "Patch at offset 0x00032 = 0003\n"
              "File a1.out         seg=0x0005 text=0x0001 data=0x0001\n"
              "Patch at offset 0x00036 = 0005\n"
              "Output file size 1Kb\n");
    bytes want(0x60, 0);
    place(want, 0, text);
    place(want, 0x30, data);
    put_word(want, 0x32, 0x3);
    put_word(want, 0x34, 0);
    put_word(want, 0x36, 0x5);
    place(want, 0x50, pattern(0x10, 13));
    EXPECT_EQ(hex_of(read_bytes(s.path("mem.bin"))), hex_of(want));
}

// The last copy ends exactly where the image ends: its last byte survives.
TEST(Romweld, LastCopyEndingAtImageEndIsKept)
{
    scratch s;
    bytes text = pattern(0x20, 0xF0);  // last byte is 0x0F, never zero
    // Text and total are both 0x20, so no spare room follows the copy and a byte written at the
    // image end to fix its length would fall on text.
    write_file(s.path("boot.out"), make_exec(fields(0x20), text, {}, {{"x", 0, 0}}));
    run_result r = romweld(s, {"mem.bin", "boot.out"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "File boot.out       seg=0x0000 text=0x0002 data=0x0002\n"
              "Output file size 1Kb\n");
    EXPECT_EQ(hex_of(read_bytes(s.path("mem.bin"))), hex_of(text));
}

// A long header's relocation sizes move the symbol table; a_total keeps only its low 16 bits.
TEST(Romweld, LongHeaderAndLowTotal)
{
    scratch s;
    // Only 0x2345 of the total counts. The report shows 0x234, while the image length is aligned
    // up to 0x2350, 9040 bytes, reported as 9Kb.
    exec_fields f = fields(0x12345);
    f.hlen = 48;
    f.trsize = 8;
    f.drsize = 4;
    bytes text = pattern(0x10, 14);
    // The symbols start at 48 + 0x10 + 8 + 4 = 76. A reader that ignored the relocation sizes
    // would start at 64, in the filler, and miss __seg0_t.
    write_file(s.path("boot.out"), make_exec(f, text, {}, {{"__seg0_t", 0x8, EXT_TEXT}}));
    run_result r = romweld(s, {"mem.bin", "boot.out"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "File boot.out       seg=0x0000 text=0x0001 data=0x0234\n"
              "Patch at offset 0x00008 = 0000\n"
              "Output file size 9Kb\n");
    EXPECT_EQ(read_bytes(s.path("mem.bin")).size(), 0x2350u);
}

// Nine programs after the boot executable; the eighth has separate text of 1 MiB, so the ninth
// starts beyond it: its segment number needs five digits and only its low 16 bits reach the slot.
TEST(Romweld, NinePrograms)
{
    scratch s;
    std::vector<patch_symbol> syms;
    for (int k = 1; k <= 9; k++)
        syms.push_back({"__seg" + std::to_string(k) + "_t", unsigned(0x10 + 2 * k), EXT_TEXT});
    write_file(s.path("boot.out"), make_exec(fields(0x40), pattern(0x40, 0), {}, syms));
    std::vector<std::string> args = {"mem.bin", "boot.out"};
    for (int k = 1; k <= 9; k++) {
        std::string name = "a" + std::to_string(k) + ".out";
        bool big = k == 8;
        // The seed k makes the first text byte of each program its own number, which identifies
        // the image found at an offset.
        write_file(s.path(name), make_exec(fields(0x10, big ? 0x20 : 0),
                                           pattern(big ? 0x100000 : 0x10, k), {}));
        args.push_back(name);
    }
    run_result r = romweld(s, args);
    EXPECT_EQ(r.status, 0);
    // Images 1 to 7 take 0x10 bytes each from 0x40, so image 8 starts at 0xB0. Its text of
    // 0x100000 and total of 0x10 put image 9 at 0x1000C0, segment 0x1000C. The report prints the
    // number in full.
    EXPECT_NE(r.out.find("File a9.out         seg=0x1000c text=0x0001 data=0x0001\n"
                         "Patch at offset 0x00022 = 1000c\n"
                         "Output file size 1025Kb\n"),
              std::string::npos)
        << r.out;
    bytes got = read_bytes(s.path("mem.bin"));
    ASSERT_EQ(got.size(), 0x1000D0u);
    // Slot 9 is at 0x10 + 2 * 9 = 0x22 and holds 0x000C, what is left of 0x1000C in 16 bits.
    EXPECT_EQ(got[0x22], 0x0C);
    EXPECT_EQ(got[0x23], 0x00);
    EXPECT_EQ(got[0x12], 0x04);  // image 1 at 0x40
    EXPECT_EQ(got[0x13], 0x00);
    EXPECT_EQ(got[0x1000C0], 9);  // first text byte of image 9
}

// The image never replaces one of its inputs, whatever name reaches it.
TEST(Romweld, RefusesToOverwriteAnInput)
{
    namespace fs = std::filesystem;
    struct guard_case {
        const char* what;
        std::string output;
        std::string link;  // "hard", "sym" or ""
        // The name in the message is the input's as given on the command line, not the output's:
        // ./boot.out is reported as boot.out.
        std::string shown;
    };
    const guard_case cases[] = {
        {"boot by name", "boot.out", "", "boot.out"},
        {"boot by path", "./boot.out", "", "boot.out"},
        {"program by name", "a1.out", "", "a1.out"},
        {"hard link", "mem.bin", "hard", "a1.out"},
        {"symbolic link", "mem.bin", "sym", "a1.out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch s;
        bytes boot = make_exec(fields(0x10), pattern(0x10, 1), {}, {{"x", 0, 0}});
        bytes a1 = make_exec(fields(0x10), pattern(0x10, 2), {});
        write_file(s.path("boot.out"), boot);
        write_file(s.path("a1.out"), a1);
        std::error_code ec;
        // The error_code overloads report a failed link in ec instead of throwing, so one
        // unsupported kind of link skips its case and not the whole test.
        if (c.link == "hard") fs::create_hard_link(s.path("a1.out"), s.path("mem.bin"), ec);
        if (c.link == "sym") fs::create_symlink("a1.out", s.path("mem.bin"), ec);
        if (ec) {
            // Windows without the right to make symbolic links; the other cases still run.
            std::cout << "case not run here: " << c.what << ": " << ec.message() << "\n";
            continue;
        }
        run_result r = romweld(s, {c.output, "boot.out", "a1.out"});
        EXPECT_EQ(r.status, 2);
        // Empty output shows that the check comes before the first File line; the unchanged inputs
        // below show that it also comes before the output is opened for writing, which would empty
        // the shared file.
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "romweld:" + c.shown + ": Output file would overwrite an input file\n");
        EXPECT_TRUE(read_bytes(s.path("boot.out")) == boot);
        EXPECT_TRUE(read_bytes(s.path("a1.out")) == a1);
    }
}

// No case makes romweld write far into a file: each one fails before the first byte would land
// beyond a few hundred bytes.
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
        run_result r = romweld(s, args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(file_exists(s.path("mem.bin")));
    }
}

// /dev/full accepts every write into the stream buffer and refuses it when the buffer goes
// out; there is no such device on Windows.
#ifndef _WIN32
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
        run_result r = romweld(s, {"/dev/full", "boot.out"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "romweld:boot.out: Error writing output file\n");
        EXPECT_EQ(names_in(s), std::vector<std::string>{"boot.out"});
    }
}

// romweld with its report going to /dev/full.
run_result romweld_to_full_stdout(const scratch& s, const std::vector<std::string>& args)
{
    run_spec spec;
    spec.program = ROMWELD;
    spec.argv = {ROMWELD};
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
    run_result r = romweld_to_full_stdout(s, {"mem.bin", "boot.out"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "romweld:: Error writing standard output\n");
    EXPECT_EQ(names_in(s), (std::vector<std::string>{"boot.out", "junk.out"}));
    r = romweld_to_full_stdout(s, {"mem.bin", "boot.out", "junk.out"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "romweld:junk.out: Input file has bad magic number\n"
              "romweld:: Error writing standard output\n");
}
#endif

}  // namespace
