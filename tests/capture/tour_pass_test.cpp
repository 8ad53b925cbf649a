// The tour's stand-in pass, which the tests of vek-capture run as every pass program: a
// preprocessing run with no output name copies its input to standard output, and a standard
// output that does not take it is a failure, as with a real pass.
#include <string>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "run.h"

namespace {

#ifndef _WIN32
TEST(TourPass, AWriteErrorOnStandardOutputFailsThePass)
{
    struct Case {
        const char* stdout_path;  // empty: a pipe that takes everything
        int status;
        const char* out;
        const char* err;
    };
    const Case cases[] = {
        {"", 0, "int main;\n", ""},
        {"/dev/full", 1, "", "vek-cpp.exe: cannot write standard output\n"},
    };
    const std::string dir = make_temp_dir("tour_pass");
    write_file(dir + "/main.c", "int main;\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stdout_path);
        run_spec spec;
        spec.program = TOUR_PASS_PATH;
        spec.argv = {"vek-cpp.exe", "main.c"};
        spec.cwd = dir;
        spec.stdout_path = c.stdout_path;
        run_result r = run_program(spec);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
    remove_tree(dir);
}
#endif

}  // namespace
