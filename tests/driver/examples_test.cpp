// Whole runs from the driver at C:\tools\BIN\vek.exe with every pass installed in
// C:\tools\bin: the verbose echo, what each pass received (directly or through VEKARGZ),
// the files left behind and the exit status.
#include <sstream>
#include <string>
#include <vector>

#include "vek_tree.h"

namespace {

// What the fake passes log for commands that were started directly: the echo without the
// program's directory.
std::string without_dirs(const std::string& echo)
{
    std::istringstream lines(echo);
    std::string line, out;
    while (std::getline(lines, line)) {
        // The search for '/' runs backwards from the first space, so slashes in later words such
        // as -IC:\tools/usr/include stay: "C:\tools/bin/kalvm.exe $$00001$" becomes "kalvm.exe
        // $$00001$". In a line without a space sp is npos and the whole line is searched.
        size_t sp = line.find(' ');
        size_t slash = line.rfind('/', sp);
        // A line with no '/' in its program name is kept whole. The newline is put back even after
        // a last line that had none.
        out += (slash == std::string::npos ? line : line.substr(slash + 1)) + "\n";
    }
    return out;
}

// The length of an echoed command by the driver's count: every word plus one.
size_t command_length(const std::string& echo_line)
{
    // With single spaces between the words there is one space fewer than there are words, hence
    // the one added here. The line must come without its newline, which would be counted too.
    return echo_line.size() + 1;
}

}  // namespace

using Examples = VekTree;

// -0 is given but shows in none of the commands, which stay those of the 6809 with kalvm.exe as
// the assembler.
TEST_F(Examples, Cpu6809CompileOnly)
{
    put("x.c");
    const std::string echo = at_prefix(R"(C:\tools/bin/vek-cpp.exe x.c -o $$00000$ -D__6809__ -D__VEK_VERSION__=0x010001L -IC:\tools/usr/include
C:\tools/bin/vek-cc1.exe $$00000$ -o $$00001$
C:\tools/bin/kalvm.exe $$00001$ -o x.o -u -w -n x.s
)");
    run_result r = vek({"-v", "-0", "-c", "x.c"});
    EXPECT_EQ(r.err, echo);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(log(), without_dirs(echo));
    EXPECT_TRUE(exists("x.o"));
    EXPECT_TRUE(temps().empty());
}

// x.c goes through four passes and y.s through the assembler alone, so their objects are $$00003$
// and $$00004$, while z.o reaches the linker under its own name.
TEST_F(Examples, MsdosOptimizedLink)
{
    put("x.c");
    put("y.s");
    put("z.o");
    // Kept apart from the rest because this command is handed over in VEKARGZ and so is logged in
    // another form than the ones started directly.
    const std::string first = at_prefix(R"(C:\tools/bin/vek-cpp.exe x.c -o $$00000$ -D__MSDOS__ -D__HAS_NO_FLOATS__ -D__VEK_VERSION__=0x010001L -O -IC:\tools/usr/include -0)");
    const std::string rest = at_prefix(R"(C:\tools/bin/vek-cc1.exe $$00000$ -o $$00001$ -O -0
C:\tools/bin/peepr.exe $$00001$ -o $$00002$ -c! -dC:\tools/lib rules.start rules.86 rules.end
C:\tools/bin/kalv.exe $$00002$ -o $$00003$ -u -O -w -0 -n x.s
C:\tools/bin/kalv.exe y.s -o $$00004$ -u -O -w -0 -n y.s
C:\tools/bin/brun.exe -o prog -y -d -T100 -i -LC:\tools/lib -0 -C0 $$00003$ $$00004$ z.o -ldos
)");
    // The line has 129 characters, so its count is 130. For comparison, the preprocessor command
    // in LinuxThroughHostLinker counts 118 and is still started directly.
    EXPECT_EQ(command_length(first), 130u);
    run_result r = vek({"-v", "-Md", "-O", "-o", "prog", "x.c", "y.s", "z.o"});
    EXPECT_EQ(r.err, first + "\n" + rest);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(log(), at_prefix("vek-cpp.exe @VEKARGZ=x.c -o $$00000$ -D__MSDOS__ "
                               "-D__HAS_NO_FLOATS__ -D__VEK_VERSION__=0x010001L -O "
                               "-IC:\\tools/usr/include -0\n") +
                         without_dirs(rest));
    EXPECT_EQ(get("prog"), "brun.exe output\n");
    // z.o belongs to the user: it must be neither rewritten by the link nor removed along with the
    // temporary objects.
    EXPECT_EQ(get("z.o"), "text\n");
    EXPECT_TRUE(temps().empty());
}

TEST_F(Examples, AnsiSourceForElks)
{
    put("x.c");
    const std::string first = at_prefix(R"(C:\tools/bin/vek-cpp.exe x.c -o $$00000$ -A -D__ELKS__ -D__unix__ -D__STDC__ -D__HAS_NO_FLOATS__ -D__VEK_VERSION__=0x010001L -IC:\tools/usr/include -0)");
    // oldify.exe takes its input and output by position, without -o. Its extra step moves the
    // later temporary names up by one, so the compiler reads $$00001$ and not $$00000$.
    const std::string rest = at_prefix(R"(C:\tools/bin/oldify.exe $$00000$ $$00001$
C:\tools/bin/vek-cc1.exe $$00001$ -o $$00002$ -0
C:\tools/bin/kalv.exe $$00002$ -o x.o -u -w -0 -n x.s
)");
    EXPECT_EQ(command_length(first), 151u);
    run_result r = vek({"-v", "-ansi", "-Mn", "-c", "x.c"});
    EXPECT_EQ(r.err, first + "\n" + rest);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(log(), at_prefix("vek-cpp.exe @VEKARGZ=x.c -o $$00000$ -A -D__ELKS__ -D__unix__ "
                               "-D__STDC__ -D__HAS_NO_FLOATS__ -D__VEK_VERSION__=0x010001L "
                               "-IC:\\tools/usr/include -0\n") +
                         without_dirs(rest));
    EXPECT_TRUE(exists("x.o"));
    EXPECT_TRUE(temps().empty());
}

// A single run takes the macros and the include directory as well as -t, and writes x.s itself, so
// no temporary name appears in the echo.
TEST_F(Examples, OneCompilerRunToAssembler)
{
    put("x.c");
    const std::string echo = at_prefix(R"(C:\tools/bin/vek-cc1.exe x.c -o x.s -D__6809__ -D__VEK_VERSION__=0x010001L -t -IC:\tools/usr/include
)");
    run_result r = vek({"-v", "-e", "-S", "x.c"});
    EXPECT_EQ(r.err, echo);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(log(), without_dirs(echo));
    EXPECT_EQ(get("x.s"), "vek-cc1.exe output\n");
}

TEST_F(Examples, LinuxThroughHostLinker)
{
    put("x.c");
    const std::string echo = at_prefix(R"(C:\tools/bin/vek-cpp.exe x.c -o $$00000$ -D__linux__ -D__unix__ -D__VEK_VERSION__=0x010001L -IC:\tools/usr/include -3
C:\tools/bin/vek-cc1.exe $$00000$ -o $$00001$ -3
C:\tools/bin/kalv.exe $$00001$ -o $$00002$ -u -w -3 -n x.s
C:\tools/bin/brun.exe -r -N $$00002$ -o $$00003$
C:\tools/bin/gcc -o p --static $$00003$
)");
    run_result r = vek({"-v", "-Mg", "-o", "p", "x.c"});
    EXPECT_EQ(r.err, echo);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(log(), without_dirs(echo));
    // Both brun.exe and gcc run as linkers here. The text shows that p comes from gcc, and that
    // the partial link went to $$00003$.
    EXPECT_EQ(get("p"), "gcc output\n");
    EXPECT_TRUE(temps().empty());
}

TEST_F(Examples, HostToolChain)
{
    put("x.c");
    const std::string echo = at_prefix(R"(C:\tools/bin/cpp.exe x.c $$00000$ -D__VEK_VERSION__=0x010001L
C:\tools/bin/cc1.exe $$00000$ $$00001$
C:\tools/bin/as.exe $$00001$ -o $$00002$ -w -n x.s
C:\tools/bin/ld.exe /lib/crt0.o $$00002$ -lc
)");
    run_result r = vek({"-v", "-M0", "x.c"});
    EXPECT_EQ(r.err, echo);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(log(), without_dirs(echo));
    // The ld.exe command has no -o, so the fake linker falls back to a.out. /lib/crt0.o need not
    // exist, since the fake passes look only for inputs with "$$" in their names.
    EXPECT_EQ(get("a.out"), "ld.exe output\n");
    EXPECT_TRUE(temps().empty());
}
