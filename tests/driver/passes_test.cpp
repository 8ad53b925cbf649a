// The pass pipeline: which passes run for each kind of input and stop option, the names of
// their inputs and outputs, and what is left behind.  Each case runs the recording passes, so a
// pass that reads a temporary file nobody wrote fails the case.
#include <filesystem>
#include <string>
#include <vector>

#include "vek_tree.h"

namespace {

// One run of the driver. The args leave out -v, which the loop adds, and what labels a failure.
struct chain_case {
    const char* what;
    std::vector<std::string> args;
    std::string err;                 // the verbose echo
    std::string out;                 // preprocess-only text
    std::vector<std::string> made;   // files the run must leave
};

}  // namespace

using Passes = VekTree;

// The cases share one directory, so each round sets up its inputs again and takes away its results
// before the next one starts.
TEST_F(Passes, Chains)
{
    // The last pass of a chain gets the final name and the ones before it get numbered
    // temporaries: with -S -O the files are $$00000$, $$00001$ and then x.s. The number is not
    // reset between sources, so in the row with two C files x.c uses 0 and 1 and z.c uses 2 and 3.
    // For model g with -c the assembler is not the last step: it writes $$00002$, and brun.exe
    // makes x.o from that.
    const chain_case cases[] = {
        {"-E writes to standard output even with -o",
         {"-E", "-o", "out", "x.c"},
         at_prefix(R"(C:\tools/bin/vek-cpp.exe x.c -D__6809__ -D__VEK_VERSION__=0x010001L -IC:\tools/usr/include
)"),
         "vek-cpp.exe output\n", {}},
        {"-P on an assembler source, -O does not keep its output from standard output",
         {"-P", "-O", "x.S"},
         at_prefix(R"(C:\tools/bin/vek-cpp.exe x.S -D__6809__ -P -D__VEK_VERSION__=0x010001L -D__ASSEMBLER__
)"),
         "vek-cpp.exe output\n", {}},
        {"-S -O: the optimizer writes x.s",
         {"-S", "-O", "x.c"},
         at_prefix(R"(C:\tools/bin/vek-cpp.exe x.c -o $$00000$ -D__6809__ -D__VEK_VERSION__=0x010001L -O -IC:\tools/usr/include
C:\tools/bin/vek-cc1.exe $$00000$ -o $$00001$ -t -O
C:\tools/bin/peepr.exe $$00001$ -o x.s -c! -dC:\tools/lib/m09 rules.start rules.6809 rules.end
)"),
         "", {"x.s"}},
#ifndef _WIN32
        // (On Windows x.S and x.s name one file: see OverwriteGuard.NoPassWritesOverAnInput.)
        {"-S on x.S: the preprocessor writes x.s",
         {"-S", "x.S"},
         at_prefix(R"(C:\tools/bin/vek-cpp.exe x.S -o x.s -D__6809__ -D__VEK_VERSION__=0x010001L -D__ASSEMBLER__
)"),
         "", {"x.s"}},
#endif
        {"-O on assembler files: never optimized while assembling",
         {"-O", "-c", "y.s", "x.x"},
         at_prefix(R"(C:\tools/bin/kalvm.exe y.s -o y.o -u -O -w -n y.s
C:\tools/bin/vek-cpp.exe x.x -o $$00000$ -D__6809__ -D__VEK_VERSION__=0x010001L -D__ASSEMBLER__
C:\tools/bin/kalvm.exe $$00000$ -o x.o -u -O -w -n x.s
)"),
         "", {"y.o", "x.o"}},
        {"e: one compiler run",
         {"-e", "-c", "x.c"},
         at_prefix(R"(C:\tools/bin/vek-cc1.exe x.c -o $$00000$ -D__6809__ -D__VEK_VERSION__=0x010001L -IC:\tools/usr/include
C:\tools/bin/kalvm.exe $$00000$ -o x.o -u -w -n x.s
)"),
         "", {"x.o"}},
        {"ee: the compiler preprocesses with -E, then compiles",
         {"-ee", "-c", "x.c"},
         at_prefix(R"(C:\tools/bin/vek-cc1.exe x.c -o $$00000$ -E -D__6809__ -D__VEK_VERSION__=0x010001L -IC:\tools/usr/include
C:\tools/bin/vek-cc1.exe $$00000$ -o $$00001$
C:\tools/bin/kalvm.exe $$00001$ -o x.o -u -w -n x.s
)"),
         "", {"x.o"}},
        {"e with -ansi and an assembler source: -E, and -A only for vek-cpp.exe",
         {"-e", "-ansi", "-c", "x.S"},
         at_prefix(R"(C:\tools/bin/vek-cc1.exe x.S -o $$00000$ -E -D__6809__ -D__STDC__ -D__VEK_VERSION__=0x010001L -D__ASSEMBLER__
C:\tools/bin/kalvm.exe $$00000$ -o x.o -u -w -n x.s
)"),
         "", {"x.o"}},
        {"model 8: vanc with positional output, assembler with -j, never one run",
         {"-M8", "-e", "-c", "x.c"},
         at_prefix(R"(C:\tools/bin/vek-cc1.exe x.c -o $$00000$ -E -D__vanc__ -D__unix__ -D__VEK_VERSION__=0x010001L -IC:\tools/usr/include
C:\tools/bin/vanc.exe $$00000$ $$00001$
C:\tools/bin/as.exe $$00001$ -o x.o -j -u -w -n x.s
)"),
         "", {"x.o"}},
        {"temporary names count on across files; V names each file; W and 7",
         {"-V", "-W", "-7", "-c", "x.c", "z.c"},
         at_prefix(R"(x.c:
C:\tools/bin/vek-cpp.exe x.c -o $$00000$ -D__6809__ -D__VEK_VERSION__=0x010001L -IC:\tools/usr/include
C:\tools/bin/vek-cc1.exe $$00000$ -o $$00001$ -7
C:\tools/bin/kalvm.exe $$00001$ -o x.o -u -w- -n x.s
z.c:
C:\tools/bin/vek-cpp.exe z.c -o $$00002$ -D__6809__ -D__VEK_VERSION__=0x010001L -IC:\tools/usr/include
C:\tools/bin/vek-cc1.exe $$00002$ -o $$00003$ -7
C:\tools/bin/kalvm.exe $$00003$ -o z.o -u -w- -n z.s
)"),
         "", {"x.o", "z.o"}},
        {"preprocessed C with -ansi: oldify, then the compiler; -S -o names the result",
         {"-ansi", "-S", "-o", "out.s", "y.i"},
         at_prefix(R"(C:\tools/bin/oldify.exe y.i $$00000$
C:\tools/bin/vek-cc1.exe $$00000$ -o out.s -t
)"),
         "", {"out.s"}},
        {"kinds no pass handles reach the linker; -T names the temporary directory",
         {"-T", "tmp", "x.c", "x.h", "-lm"},
         at_prefix(R"(C:\tools/bin/vek-cpp.exe x.c -o tmp/$$00000$ -D__6809__ -D__VEK_VERSION__=0x010001L -IC:\tools/usr/include
C:\tools/bin/vek-cc1.exe tmp/$$00000$ -o tmp/$$00001$
C:\tools/bin/kalvm.exe tmp/$$00001$ -o tmp/$$00002$ -u -w -n x.s
C:\tools/bin/brunm.exe -LC:\tools/lib/m09 -C0 tmp/$$00002$ x.h -lm -lc
)"),
         "", {"a.out"}},
        {"model g with -c: the partial link writes x.o",
         {"-Mg", "-c", "x.c"},
         at_prefix(R"(C:\tools/bin/vek-cpp.exe x.c -o $$00000$ -D__linux__ -D__unix__ -D__VEK_VERSION__=0x010001L -IC:\tools/usr/include -3
C:\tools/bin/vek-cc1.exe $$00000$ -o $$00001$ -3
C:\tools/bin/kalv.exe $$00001$ -o $$00002$ -u -w -3 -n x.s
C:\tools/bin/brun.exe -r -N $$00002$ -o x.o
)"),
         "", {"x.o"}},
    };
    for (const chain_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every source is written again, whether the case uses it or not, so that a file changed
        // by one case cannot affect the next.
        for (const char* f : {"x.c", "z.c", "x.S", "x.x", "y.s", "y.i", "x.h"}) put(f);
        // The row with -T puts its temporaries in tmp, and the fake passes cannot open a file for
        // writing in a folder that is not there. Creating it again in later rounds is no error.
        std::filesystem::create_directories(path("tmp"));
        std::vector<std::string> args = {"-v"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        run_result r = vek(args);
        EXPECT_EQ(r.err, c.err);
        // Text is expected here from the -E and -P rows alone. In the others a pass started
        // without an output name would write to standard output and be caught.
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(temps().empty());
        for (const std::string& f : c.made) {
            EXPECT_TRUE(exists(f)) << f;
            // Removed at once, so that a later case which expects the same name, such as x.o, has
            // to make it itself.
            std::filesystem::remove(path(f));
        }
        // The files in made are gone by now, so any of these four is one the case should not have
        // left: out if -E obeyed -o, x.i if preprocessed text was kept, x.o or a.out if the run
        // went past its stop option.
        for (const char* f : {"out", "x.i", "x.o", "a.out"}) EXPECT_FALSE(exists(f)) << f;
        // The text is the one put wrote, which shows that no pass took the source for its output.
        EXPECT_EQ(get("x.c"), "text\n");
        // Reading the log also empties it. Its lines are dropped here because the echo has already
        // been compared.
        log();
    }
}

// The fake compiler exits before it writes, so $$00001$ does not come into being, but $$00000$ is
// already there from the preprocessor and has to be removed.
TEST_F(Passes, FailureOnFirstFileLeavesTheSecondUntouched)
{
    put("x.c");
    put("z.c");
    // The echo must end with the failing command, which is printed even though it fails. Neither
    // the assembler for x.c nor any pass for z.c may follow.
    run_result r = vek({"-v", "-c", "x.c", "z.c"}, {{"FAKE_PASS_FAIL", "vek-cc1.exe"}});
    EXPECT_EQ(r.err, at_prefix(R"(C:\tools/bin/vek-cpp.exe x.c -o $$00000$ -D__6809__ -D__VEK_VERSION__=0x010001L -IC:\tools/usr/include
C:\tools/bin/vek-cc1.exe $$00000$ -o $$00001$
)"));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(temps().empty());

    // Model g: no partial link after a failed assembler.
    r = vek({"-v", "-Mg", "-c", "x.c"}, {{"FAKE_PASS_FAIL", "kalv.exe"}});
    EXPECT_EQ(r.status, 1);
    // The partial link would read $$00002$, which the failed assembler did not write. Looking for
    // the program's name is enough here, and the full echo is printed if it is found.
    EXPECT_EQ(r.err.find("brun.exe"), std::string::npos) << r.err;
    EXPECT_TRUE(temps().empty());
}
