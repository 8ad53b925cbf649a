// File and folder names in any script, through every program: Cyrillic, CJK and Latin-1
// letters and a blank, as arguments, as the driver's prefix and pass folder, and as the passes
// receive them.  Each expected text is the same for the Linux and the Windows build (CR LF
// aside): names are read and written as UTF-8 on both.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver_names.h"
#include "fixtures.h"
#include "image_fixture.h"
#include "kenx_fixture.h"
#include "run.h"

namespace {

namespace fs = std::filesystem;

struct script_name {
    const char* script;  // the test's name
    const char* stem;    // a name in that script; stem + ".out" fits romweld's 14 columns
};

const script_name NAMES[] = {
    {"Cyrillic", "файл"},
    {"CJK", "程序"},
    {"Latin1", "café"},
    {"Blank", "two words"},
};

// `text` with every `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

std::string with_name(const std::string& text, const std::string& name)
{
    return replaced(text, "{N}", name);
}

// An argument as the recording pass logs it: in single quotes when it holds a blank.
std::string logged(const std::string& arg)
{
    return arg.find(' ') == std::string::npos ? arg : "'" + arg + "'";
}

void PrintTo(const script_name& n, std::ostream* os) { *os << n.script; }

class FileNames : public ::testing::TestWithParam<script_name> {
protected:
    void SetUp() override
    {
        dir = make_temp_dir("names");
        name = GetParam().stem;
    }
    void TearDown() override { remove_tree(dir); }
    std::string path(const std::string& rel) const { return dir + "/" + rel; }
    run_result run(const std::string& program, const std::vector<std::string>& args) const
    {
        return run_simple(program, args, dir);
    }

    std::string dir;
    std::string name;
};

TEST_P(FileNames, KenxReadsAndReportsTheNameInEachPersonality)
{
    const std::string obj = name + ".o", missing = name + "-missing.o";
    write_file(path(obj), hello_object());

    run_result dump = run(KENX_PATH, {obj});
    EXPECT_EQ(dump.status, 0);
    EXPECT_EQ(dump.out, replaced(HELLO_O_DUMP, "hello.o", obj));

    run_result size = run(KENX_PATH, {"-s", obj, missing});
    EXPECT_EQ(size.status, 0);
    EXPECT_EQ(size.out,
              with_name(SIZE_HEADING + hello_o_size_row("{N}.o") + hello_o_size_row("Total"), name));
    EXPECT_EQ(size.err, "size: " + missing + ": Cannot open file\n");

    run_result nm = run(KENX_PATH, {"-n", obj, obj});
    EXPECT_EQ(nm.status, 0);
    EXPECT_EQ(nm.out, with_name("\n{N}.o:\n", name) + HELLO_O_NM +
                          with_name("\n{N}.o:\n", name) + HELLO_O_NM);
}

TEST_P(FileNames, SegsplitReadsWritesAndGuardsTheName)
{
    exec_fields f;
    f.total = 0x400;
    bytes text = pattern(0x20, 1), data = pattern(0x10, 2);
    const std::string exe = name + ".out";
    write_file(path(exe), make_exec(f, text, data));
    const bytes original = read_bytes(path(exe));

    run_result r = run(SEGSPLIT_PATH, {exe, name + ".text", name + " data", name + ".sizes"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_bytes(path(name + ".text")), text);
    EXPECT_EQ(read_bytes(path(name + " data")), data);
    EXPECT_EQ(text_lines(read_file(path(name + ".sizes"))),
              "TEXT_SIZE=32\nDATA_SIZE=16\nBSS_SIZE=0\nALLOC_SIZE=1024\n");

    // Another spelling of the input's name is the input itself.
    run_result guard = run(SEGSPLIT_PATH, {exe, name + ".t2", name + ".d2", "./" + exe});
    EXPECT_EQ(guard.status, 2);
    EXPECT_EQ(guard.err, "segsplit: Output file would overwrite an input file\n");
    EXPECT_EQ(read_bytes(path(exe)), original);
}

TEST_P(FileNames, RomweldReadsWritesAndGuardsTheName)
{
    exec_fields f;
    f.total = 0x400;
    bytes boot = make_exec(f, pattern(0x123, 1), pattern(0x40, 2),
                           {{"start", 0, 0x12}});
    const std::string exe = name + ".out";
    write_file(path(exe), boot);
    write_file(path("plain.out"), boot);

    run_result plain = run(ROMWELD_PATH, {"plain.bin", "plain.out"});
    run_result r = run(ROMWELD_PATH, {name + ".bin", exe});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string column = exe;
    column.resize(14, ' ');  // the report pads the name to 14 bytes
    EXPECT_EQ(r.out, "File " + column +
                         " seg=0x0000 text=0x0012 data=0x0040\nOutput file size 1Kb\n");
    EXPECT_EQ(read_bytes(path(name + ".bin")), read_bytes(path("plain.bin")));
    EXPECT_EQ(plain.status, 0);

    run_result guard = run(ROMWELD_PATH, {"./" + exe, exe});
    EXPECT_EQ(guard.status, 2);
    EXPECT_EQ(guard.err, "romweld:" + exe + ": Output file would overwrite an input file\n");
    EXPECT_EQ(read_bytes(path(exe)), boot);

    run_result missing = run(ROMWELD_PATH, {name + "2.bin", name + "-missing.out"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "romweld:" + name + "-missing.out: Cannot open input file\n");
}

// The driver with its prefix (VEK_PREFIX) and its passes in a folder under the name, a source,
// an output and a folder for temporaries (-T) under it too.  The passes log their arguments as
// they receive them.  The prefix makes every command long enough to go through VEKARGZ, except
// where an argument holds a blank, which VEKARGZ cannot carry whole.
TEST_P(FileNames, VekFindsItsPassesAndHandsTheNamesOverWhole)
{
    const std::string prefix = path(name + "-passes-in-a-folder-long-enough-for-the-hand-over");
    for (const char* pass : PASS_PROGRAMS) {
        make_dir(prefix + "/bin");
        fs::copy_file(fs::u8path(RECORDING_PASS_PATH), fs::u8path(prefix + "/bin/" + pass));
    }
    make_dir(path(name));
    write_file(path(name + ".c"), std::string("int x;\n"));

    run_spec spec;
    spec.program = VEK_PATH;
    spec.argv = {"vek", name + ".c", "-o", name + ".exe", "-T", name};
    spec.cwd = dir;
    spec.set_env = {{"VEK_PREFIX", prefix}, {"FAKE_PASS_LOG", path("log")}};
    run_result r = run_program(spec);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(text_lines(read_file(path(name + ".exe"))), "brunm.exe output\n");

    // Each command names its program by the full path, which makes it long.
    const bool handed_over = name.find(' ') == std::string::npos;
    auto line = [&](const std::string& pass, const std::vector<std::string>& args) {
        std::string text = pass + (handed_over ? " @VEKARGZ=" : " ");
        for (size_t k = 0; k < args.size(); k++)
            text += (k ? " " : "") + (handed_over ? args[k] : logged(args[k]));
        return text + "\n";
    };
    const std::string tmp = name + "/$$0000";
    EXPECT_EQ(read_file(path("log")),
              line("vek-cpp.exe", {name + ".c", "-o", tmp + "0$", "-D__6809__",
                                   "-D__VEK_VERSION__=0x010001L",
                                   "-I" + prefix + "/lib/vek/include"}) +
                  line("vek-cc1.exe", {tmp + "0$", "-o", tmp + "1$"}) +
                  line("kalvm.exe", {tmp + "1$", "-o", tmp + "2$", "-u", "-w", "-n", name + ".s"}) +
                  line("brunm.exe", {"-o", name + ".exe", "-L" + prefix + "/lib/vek/m09", "-C0",
                                     tmp + "2$", "-lc"}));
    EXPECT_TRUE(fs::is_empty(fs::u8path(path(name))));  // the temporaries are gone
}

// Installed under the name, the Windows driver takes its prefix from its own path.
TEST_P(FileNames, VekTakesItsPrefixFromItsOwnPathUnderTheName)
{
#ifndef _WIN32
    GTEST_SKIP() << "only a Windows driver takes its prefix from its own path";
#else
    const std::string prefix = dir + "\\" + name + " tools";  // as the system names it
    make_dir(prefix + "\\BIN");
    fs::copy_file(fs::u8path(VEK_PATH), fs::u8path(prefix + "\\BIN\\vek.exe"));
    for (const char* pass : PASS_PROGRAMS)
        fs::copy_file(fs::u8path(RECORDING_PASS_PATH), fs::u8path(prefix + "\\BIN\\" + pass));
    write_file(path("m.c"), std::string("int x;\n"));

    run_spec spec;
    spec.program = prefix + "\\BIN\\vek.exe";
    spec.argv = {"vek", "-c", "m.c"};
    spec.cwd = dir;
    spec.set_env = {{"FAKE_PASS_LOG", path("log")}};
    spec.unset_env = {"VEK_PREFIX", "VEK_EXEC_PREFIX"};
    run_result r = run_program(spec);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(read_file(path("log")).find("'-I" + prefix + "/usr/include'"), std::string::npos)
        << read_file(path("log"));
    EXPECT_EQ(text_lines(read_file(path("m.o"))), "kalvm.exe output\n");
#endif
}

TEST_P(FileNames, VekCaptureWritesTheNamedFileAndNamesItInItsMessage)
{
    run_result r = run(VEK_CAPTURE_PATH, {CAPTURE_CHILD_PATH, name, "-o", name + ".i"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(text_lines(read_file(path(name + ".i"))), name + "\n-o\n" + name + ".i\n");

    const std::string unwritable = name + "-missing/" + name + ".i";
    run_result bad = run(VEK_CAPTURE_PATH, {CAPTURE_CHILD_PATH, "-o", unwritable});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "vek-capture: cannot write " + unwritable + "\n");
}

INSTANTIATE_TEST_SUITE_P(Scripts, FileNames, ::testing::ValuesIn(NAMES),
                         [](const ::testing::TestParamInfo<script_name>& info) {
                             return std::string(info.param.script);
                         });

// A name that UTF-8 cannot hold, a lone UTF-16 surrogate (NTFS allows one), is never changed
// into another name: romweld does not write the existing file whose name has U+FFFD in its
// place, and the driver hands a pass the name it was given.  The test runner starts the
// programs through CreateProcessW, which carries the lone unit; the programs' UTF-8 holds it as
// the three bytes of its value.
TEST(FileNamesBeyondUtf8, LoneSurrogateIsCarriedWhole)
{
#ifndef _WIN32
    GTEST_SKIP() << "POSIX names are bytes: nothing is converted";
#else
    const std::string lone = "X\xED\xA0\x80", replaced_name = "X\xEF\xBF\xBD";
    std::string dir = make_temp_dir("surrogate");
    exec_fields f;
    write_file(dir + "/boot.out", make_exec(f, pattern(0x10, 1), pattern(0x10, 2)));
    write_file(dir + "/" + replaced_name + ".bin", std::string("old\n"));
    run_result r = run_simple(ROMWELD_PATH, {lone + ".bin", "boot.out"}, dir);
    EXPECT_EQ(read_file(dir + "/" + replaced_name + ".bin"), "old\n") << r.err;

    const std::string prefix = dir + "/tools";
    make_dir(prefix + "/bin");
    for (const char* pass : PASS_PROGRAMS)
        fs::copy_file(fs::u8path(RECORDING_PASS_PATH), fs::u8path(prefix + "/bin/" + pass));
    run_spec spec;
    spec.program = VEK_PATH;
    spec.argv = {"vek", "-o", "prog", lone + ".o"};
    spec.cwd = dir;
    spec.set_env = {{"VEK_PREFIX", prefix}, {"FAKE_PASS_LOG", dir + "/log"}};
    run_result link = run_program(spec);
    EXPECT_EQ(link.status, 0) << link.err;
    EXPECT_NE(read_file(dir + "/log").find(" " + lone + ".o "), std::string::npos)
        << read_file(dir + "/log");
    remove_tree(dir);
#endif
}

// On a console the programs write UTF-8 with the console's output code page set to UTF-8.
TEST(FileNamesOnAConsole, ShowAsUtf8)
{
    GTEST_SKIP() << "a test's streams are files, never a console; and under wine the C runtime "
                    "turns console output from the ANSI code page into UTF-16 itself, whatever "
                    "the console's code page";
}

}  // namespace
