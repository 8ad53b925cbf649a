// kenx entry: personalities from the program name and options, the exit statuses, a standard
// output that cannot be written, and repeated runs in one process.
#include <algorithm>

#include "kenx_fixture.h"

namespace {

using KenxEntry = KenxTest;

TEST_F(KenxEntry, NoFileArgumentEndsWithStatusOne)
{
    const std::vector<std::vector<std::string>> cases = {{}, {"-s"}, {"-n", "-o"}, {"-x", "-"}};
    for (const auto& args : cases) expect_run(kenx(args), 1, "", "");
    expect_run(kenx({}, "size"), 1, "", "");
}

TEST_F(KenxEntry, PersonalityFromProgramNameAndOptions)
{
    put("hello.o", hello_object());
    const std::string dump = HELLO_O_DUMP;
    const std::string size = std::string(SIZE_HEADING) + HELLO_O_SIZE_ROW;
    const std::string nm = HELLO_O_NM;
    struct pers_case {
        std::string argv0;
        std::vector<std::string> args;
        const std::string& out;
    };
    const pers_case cases[] = {
        {"kenx", {}, dump},
        {"size", {}, size},
        {"/usr/local/bin/nm", {}, nm},
        {"bin/sx", {}, size},
        {"dir.s/kenx", {}, dump},  // only the part after the last '/' counts
        {"S", {}, dump},
        {"Nm", {}, dump},
        {"tools/", {}, dump},
        {"", {}, dump},
        {"kenx", {"-s", "-n"}, nm},
        {"kenx", {"-n", "-s"}, size},
        {"kenx", {"-sn"}, size},  // only the second character counts
        {"kenx", {"-ns"}, nm},
        {"size", {"-n"}, nm},
        {"nm", {"-x", "-"}, nm},
        {"kenx", {"-o"}, dump},
        {"kenx", {"hello.o", "-s"}, size},  // options after file names still count
    };
    for (const pers_case& c : cases) {
        std::vector<std::string> args = c.args;
        if (std::find(args.begin(), args.end(), "hello.o") == args.end()) args.push_back("hello.o");
        expect_run(kenx(args, c.argv0), 0, c.out, "");
    }
}

// Standard output that refuses every write: the failure is said on standard error in the
// form of the personality, after the reports made before it, and the run fails.
TEST_F(KenxEntry, UnwritableStandardOutputFailsTheRun)
{
    if (!file_exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this host";
    put("hello.o", hello_object());
    put("old", old_v7());
    struct full_case {
        std::string argv0;
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const full_case cases[] = {
        {"kenx", {"hello.o"}, 1, "Error: Cannot write output\n"},
        {"kenx", {"-o", "missing", "hello.o"}, 1, "Error: Cannot write output\n"},
        {"size", {"hello.o"}, 1, "size: standard output: Cannot write output\n"},
        {"size", {"missing", "hello.o"}, 1,
         "size: missing: Cannot open file\nsize: standard output: Cannot write output\n"},
        {"nm", {"hello.o"}, 1, "nm: standard output: Cannot write output\n"},
        {"kenx", {"-n", "-o", "hello.o", "old"}, 1,
         "nm: old: Symbol table not supported for v7\nnm: standard output: Cannot write output\n"},
        {"nm", {"missing"}, 0, "nm: missing: Cannot open file\n"},  // nothing to write: no failure
    };
    for (const full_case& c : cases) {
        run_spec spec;
        spec.program = KENX_PATH;
        spec.argv.push_back(c.argv0);
        spec.argv.insert(spec.argv.end(), c.args.begin(), c.args.end());
        spec.cwd = dir;
        spec.stdout_path = "/dev/full";
        SCOPED_TRACE(c.argv0 + " " + c.args.back());
        expect_run(run_program(spec), c.status, "", c.err);
    }
}

TEST_F(KenxEntry, RepeatedRunsInOneProcessStartAfresh)
{
    put("hello.o", hello_object());
    put("hello", hello_exec());
    put("old", old_v7());
    bytes partial = hello_exec();
    partial.resize(32 + 20);  // the text dump ends in a partial line
    put("partial", partial);
    const std::vector<std::vector<std::string>> runs = {
        {"size", "hello.o", "hello"},
        {"size", "hello"},                  // no totals left over, no several_files
        {"nm", "hello.o", "old", "hello"},  // ends at old with status 1
        {"kenx", "partial"},
        {"kenx", "-o", "hello.o"},          // personality and -o back to their defaults
        {"nm", "hello.o"},
        {"kenx"},
    };
    run_spec spec;
    spec.program = KENX_REPEAT_PATH;
    spec.argv.push_back("kenx_repeat");
    spec.cwd = dir;
    std::string out, err;
    for (const auto& args : runs) {
        if (spec.argv.size() > 1) spec.argv.push_back("--");
        spec.argv.insert(spec.argv.end(), args.begin(), args.end());
        run_result alone = kenx(std::vector<std::string>(args.begin() + 1, args.end()), args[0]);
        out += alone.out + "[status " + std::to_string(alone.status) + "]\n";
        err += alone.err;
    }
    run_result together = run_program(spec);
    EXPECT_EQ(together.status, 0);
    EXPECT_EQ(together.out, out);
    EXPECT_EQ(together.err, err);
}

}  // namespace
