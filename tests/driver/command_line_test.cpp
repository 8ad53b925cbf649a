// The command line: the early ends of a run with their texts, streams and statuses, and where
// every option ends up, seen in the dry-run echo.
#include <filesystem>
#include <string>
#include <vector>

#include "vek_tree.h"

namespace {

// The driver names itself by its own path (on Windows the real installation's).
std::string usage()
{
    return at_prefix(R"(Usage: C:\tools\BIN\vek.exe [-ansi] [-options] [-o output] file [files].
)");
}

std::string version()
{
    return at_prefix(R"(C:\tools\BIN\vek.exe: version 1.0.1
)") + usage();
}

std::string fatal(const std::string& m)
{
    return at_prefix(R"(C:\tools\BIN\vek.exe: Fatal error: )") + m + ".\n";
}

struct early_end {
    std::vector<std::string> args;
    std::string out, err;
    int status;
};

}  // namespace

using CommandLine = VekTree;

TEST_F(CommandLine, EarlyEndsWriteTheirTextAndStartNothing)
{
    const std::string stop = fatal("only one option from -E -P -S -c allowed");
    const std::string USAGE = usage(), VERSION = version();
    const early_end cases[] = {
        {{}, "", USAGE, 1},
        {{"-v"}, VERSION, "", 0},
        {{"-v", "-lm"}, VERSION, "", 0},           // no input file: a version request
        {{"-v", "-Mnn", "x.c"}, VERSION, "", 1},  // a bad argument fails even with -v
        {{"-lm"}, "", USAGE, 1},                   // linker inputs are not input files
        {{"-c", "-o", "out"}, "", USAGE, 1},
        {{"-vq", "x.c"}, VERSION, "", 1},          // v applies before q ends the group
        {{"-v", "-ansix", "x.c"}, VERSION, "", 1},
        {{"-xq", "x.c"}, "", USAGE, 1},
        {{"-abc", "x.c"}, "", USAGE, 1},
        {{"-Mnn", "x.c"}, "", USAGE, 1},
        {{"-c", "-S", "x.c"}, "", stop, 1},
        {{"-c", "-c", "x.c"}, "", stop, 1},
        {{"-cE", "x.c"}, "", stop, 1},
        {{"-P", "-E"}, "", stop, 1},               // checked before the missing input
        {{"-o", "a", "-o", "b", "x.c"}, "", fatal("only one -o option allowed"), 1},
        {{"-c", "-o", "out", "x.c", "y.c"}, "",
         fatal("only one input file for each non-linked output"), 1},
        {{"-Mq", "x.c"}, "",
         fatal("Unknown model specifier for -M valid are: n,f,c,s,d,l,g,8,9,0"), 1},
        {{"x.c", "-o"}, "", fatal("Last option requires an argument"), 1},
        {{"x.c", "-D"}, "", fatal("Last option requires an argument"), 1},
    };
    put("x.c");
    for (const early_end& c : cases) {
        std::string label;
        for (const std::string& a : c.args) label += a + " ";
        SCOPED_TRACE(label);
        run_result r = vek(c.args);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(log(), "");
        EXPECT_TRUE(temps().empty());
    }
}

TEST_F(CommandLine, OptionsReachTheirPasses)
{
    // Every option with a value, attached and detached, in one run of model n with -ansi.
    run_result r = vek({"-vvv", "-ansi", "-Mn", "-Dd", "-D", "e", "-Uu", "-U", "w", "-Ppp1",
                        "-Aas1", "-C", "cc1", "-Qq", "-t", "t1", "-u", "uo1", "-Xld1", "-Iinc",
                        "x.c", "-Llib"});
    EXPECT_EQ(r.err, at_prefix(R"(PATH0=C:\tools/lib/
PATH1=C:\tools/bin/
C:\tools/bin/vek-cpp.exe x.c -o $$00000$ -A -D__ELKS__ -D__unix__ -D__STDC__ -Dd -De -Uu -Uw pp1 -Iinc -D__HAS_NO_FLOATS__ -D__VEK_VERSION__=0x010001L -IC:\tools/usr/include -0
C:\tools/bin/oldify.exe $$00000$ $$00001$ uo1
C:\tools/bin/vek-cc1.exe $$00001$ -o $$00002$ cc1 -Qq -0
C:\tools/bin/kalv.exe $$00002$ -o $$00003$ -u as1 -t t1 -w -0 -n x.s
C:\tools/bin/brun.exe -y ld1 -Llib -i -LC:\tools/lib -0 -C0 $$00003$ -lc
rm $$00000$
rm $$00001$
rm $$00002$
rm $$00003$
)"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(log(), "");
    EXPECT_TRUE(temps().empty());
}

// The last model letter wins, and the letters 0 and 3 matter only for the models that keep the
// code family.
TEST_F(CommandLine, LastModelLetterWins)
{
    put("x.c");
    run_result r = vek({"-vvv", "-Md", "-G", "-c", "x.c"});
    EXPECT_NE(r.err.find(at_prefix(R"(C:\tools/bin/kalv.exe $$00001$ -o $$00002$ -u -w -3 -n x.s)")),
              std::string::npos) << r.err;
    r = vek({"-vvv", "-G", "-Md", "-c", "x.c"});
    EXPECT_NE(r.err.find(at_prefix(R"(C:\tools/bin/kalv.exe $$00001$ -o x.o -u -w -0 -n x.s)")),
              std::string::npos) << r.err;
    // -3 matters for models n, f, c, s and d.
    r = vek({"-vvv", "-3", "-Mc", "-c", "x.c"});
    EXPECT_NE(r.err.find(at_prefix(R"(C:\tools/bin/vek-cc1.exe $$00000$ -o $$00001$ -c -3)")),
              std::string::npos) << r.err;
}

TEST_F(CommandLine, LinkerInputsAndLetters)
{
    // Flag groups with an unknown first letter, and "-", reach the linker at their place;
    // a detached value is taken whatever it looks like (-o -c does not stop the link);
    // the letters 0 and 3 give way to the default model; x.v, prog and lib.a are for the
    // linker; -vvvx applies x as well (no -C0).
    put("x.c");
    run_result r = vek({"-vvvx", "-3", "-o", "-c", "x.v", "-M", "x.c", "-Q", "-a", "-", "-s",
                        "-lm", "prog", "lib.a", "-g", "-p", "-w"});
    EXPECT_EQ(r.err, at_prefix(R"(PATH0=C:\tools/lib/m09/
PATH1=C:\tools/lib/
PATH2=C:\tools/bin/
C:\tools/bin/vek-cpp.exe x.c -o $$00000$ -D__6809__ -D__VEK_VERSION__=0x010001L -IC:\tools/usr/include
C:\tools/bin/vek-cc1.exe $$00000$ -o $$00001$
C:\tools/bin/kalvm.exe $$00001$ -o $$00002$ -u -w -n x.s
C:\tools/bin/brunm.exe -o -c -LC:\tools/lib/m09 x.v -M $$00002$ -Q -a - -s -lm prog lib.a -lc
rm $$00000$
rm $$00001$
rm $$00002$
)"));
    EXPECT_EQ(r.status, 0);
}

TEST_F(CommandLine, OptimizerValues)
{
    struct {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {{"-O"}, at_prefix(R"(C:\tools/bin/peepr.exe $$00001$ -o x.s -c! -dC:\tools/lib/m09 rules.start rules.6809 rules.end)")},
        {{"-O0"}, at_prefix(R"(C:\tools/bin/peepr.exe $$00001$ -o x.s -c! -dC:\tools/lib/m09 rules.start rules.0 rules.6809 rules.end)")},
        {{"-O-v"}, at_prefix(R"(C:\tools/bin/peepr.exe $$00001$ -o x.s -c! -dC:\tools/lib/m09 rules.start -v rules.6809 rules.end)")},
        {{"-Ofoo", "-O2"}, at_prefix(R"(C:\tools/bin/peepr.exe $$00001$ -o x.s -c! -dC:\tools/lib/m09 rules.start rules.foo rules.lv_2 rules.6809 rules.end)")},
        {{"-Md", "-O3"}, at_prefix(R"(C:\tools/bin/peepr.exe $$00001$ -o x.s -c! -huse16 386 -dC:\tools/lib rules.start rules.386 rules.86 rules.end)")},
        {{"-Ml", "-O"}, at_prefix(R"(C:\tools/bin/peepr.exe $$00001$ -o x.s -c! -dC:\tools/lib/i386 rules.start rules.386 rules.end)")},
        {{"-Mg", "-O2"}, at_prefix(R"(C:\tools/bin/peepr.exe $$00001$ -o x.s -c! -dC:\tools/lib rules.start rules.lv_2 rules.386 rules.end)")},
        {{"-M8", "-O"}, at_prefix(R"(C:\tools/bin/peepr.exe $$00001$ -o x.s -c! -dC:\tools/lib rules.start rules.mid rules.end)")},
        {{"-M0", "-O"}, at_prefix(R"(C:\tools/bin/opt.exe $$00001$ -o x.s -c! -dC:\tools/lib rules.start rules.mid rules.end)")},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"-vvv", "-S", "x.c"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        run_result r = vek(args);
        EXPECT_NE(r.err.find(c.line + "\n"), std::string::npos) << r.err;
        EXPECT_EQ(r.status, 0);
    }
}

#ifndef _WIN32
// A version that standard output cannot take is a failure, said on standard error.
TEST_F(CommandLine, VersionThatCannotBeWrittenFails)
{
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this host";
    run_spec spec;
    spec.program = path(DRIVER);
    spec.argv = {DRIVER, "-v"};
    spec.cwd = dir;
    spec.stdout_path = "/dev/full";
    run_result r = run_program(spec);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, fatal("Cannot write standard output"));
}
#endif
