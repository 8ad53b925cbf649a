// vek-capture end to end: the command runs with its arguments unchanged and its standard output
// in the file after the last -o; its status comes back; the errors of the helper itself; and
// --passes, whose text must follow the passes vek would run and nothing else.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "run.h"

namespace {

const std::string CAPTURE = VEK_CAPTURE_PATH;
const std::string CHILD = CAPTURE_CHILD_PATH;

class Capture : public ::testing::Test {
protected:
    void SetUp() override { dir = make_temp_dir("capture"); }
    void TearDown() override { remove_tree(dir); }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    run_result capture(const std::vector<std::string>& args) const
    {
        std::vector<std::string> all = {CHILD};
        all.insert(all.end(), args.begin(), args.end());
        return run_simple(CAPTURE, all, dir);
    }
    std::string dir;
};

TEST_F(Capture, StandardOutputGoesIntoTheFileAfterTheLastO)
{
    struct Case {
        std::vector<std::string> args;
        std::string file;  // where the child's output must be
        int status;
    };
    const std::vector<Case> cases = {
        {{"x.c", "-o", "out.i"}, "out.i", 0},
        {{"-o", "first.i", "-D", "-o", "second.i", "x.c"}, "second.i", 0},
        {{"-oattached.i", "x.c"}, "attached.i", 0},
        {{"--status", "3", "-o", "failed.i"}, "failed.i", 3},
    };
    for (const Case& c : cases) {
        run_result r = capture(c.args);
        std::string want;
        for (const std::string& a : c.args) want += a + "\n";
        EXPECT_EQ(r.status, c.status) << c.file;
        EXPECT_EQ(text_lines(read_file(path(c.file))), want) << c.file;
        EXPECT_EQ(r.out, "") << c.file;
        EXPECT_EQ(r.err, "child error\n") << c.file;
    }
    EXPECT_FALSE(file_exists(path("first.i")));
}

TEST_F(Capture, TheFileIsEmptiedFirst)
{
    write_file(path("out.i"), std::string(4096, 'x'));
    run_result r = capture({"-o", "out.i"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(text_lines(read_file(path("out.i"))), "-o\nout.i\n");
}

TEST_F(Capture, FailuresOfTheHelper)
{
    run_result r = capture({"x.c"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("usage: vek-capture COMMAND"), std::string::npos) << r.err;
    r = capture({"x.c", "-o"});
    EXPECT_EQ(r.status, 2);
    r = run_simple(CAPTURE, {}, dir);
    EXPECT_EQ(r.status, 2);

    r = capture({"-o", "no-such-folder/out.i"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vek-capture: cannot write no-such-folder/out.i\n");

    r = run_simple(CAPTURE, {path("no-such-program"), "-o", "out.i"}, dir);
    EXPECT_EQ(r.status, 127);
    EXPECT_EQ(r.err, "vek-capture: cannot start " + path("no-such-program") + "\n");
}

// A pass tree of the tour's pass program under every name, below `prefix`.
void make_passes(const std::string& prefix, const std::string& program)
{
    const std::vector<std::string> names = {"vek-cpp.exe", "vek-cc1.exe", "peepr.exe",
                                            "kalv.exe",    "kalvm.exe",   "brun.exe",
                                            "brunm.exe"};
    std::filesystem::create_directories(prefix + "/bin");
    for (const std::string& name : names)
        std::filesystem::copy_file(program, prefix + "/bin/" + name);
}

TEST_F(Capture, PassesFollowThePrefixAndThePassProgramsOnly)
{
#ifdef VEK_TARGET_EMULATOR
    GTEST_SKIP() << "vek-capture runs under qemu-user here and starts its command through the "
                    "host kernel, which cannot start the driver built for this target";
#endif
    make_passes(path("a"), TOUR_PASS_PATH);
    make_passes(path("b"), TOUR_PASS_PATH);
    auto passes = [&](const std::string& prefix) {
        run_spec spec;
        spec.program = CAPTURE;
        spec.argv = {CAPTURE, "--passes", VEK_PATH};
        spec.cwd = dir;
        spec.set_env = {{"VEK_PREFIX", prefix}};
        run_result r = run_program(spec);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    };
    const std::string a = passes("./a");
    EXPECT_NE(a.find("file ./a/bin/vek-cc1.exe "), std::string::npos) << a;
    EXPECT_NE(a.find("PATH0=./a/lib/vek/m09/"), std::string::npos) << a;

    // Another run's temporaries in the folder make the dry runs pick other names.
    write_file(path("$$00000$"), "held");
    write_file(path("$$00001$"), "held");
    EXPECT_EQ(passes("./a"), a);

    EXPECT_NE(passes("./b"), a);
    // A pass replaced in place, the same size.
    bytes cc1 = read_bytes(path("a/bin/vek-cc1.exe"));
    cc1.back() ^= 1;
    write_file(path("a/bin/vek-cc1.exe"), cc1);
    const std::string changed = passes("./a");
    EXPECT_NE(changed, a);
    EXPECT_EQ(changed.size(), a.size());
}

}  // namespace
