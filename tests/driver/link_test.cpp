// The link command of every target and the checks of what is destined for the linker.
#include <string>
#include <vector>

#include "vek_tree.h"

namespace {

// Takes off one final newline, then returns what follows the last newline left: "a\nb\n" gives
// "b". Empty text gives an empty string, and text of one line comes back whole.
std::string last_line(const std::string& text)
{
    std::string t = text;
    if (!t.empty() && t.back() == '\n') t.pop_back();
    size_t nl = t.rfind('\n');
    return nl == std::string::npos ? t : t.substr(nl + 1);
}

// The args leave out -v, which the test puts in front. link is the last echoed line, without its
// newline.
struct link_case {
    std::vector<std::string> args;
    std::string link;
};

// These runs have no -v, so err is the whole of standard error and an empty string means no
// message at all.
struct warning_case {
    std::vector<std::string> args;
    std::string err;
};

}  // namespace

using Link = VekTree;

TEST_F(Link, CommandPerTarget)
{
    // The number in the object's name tells how many steps came before the link: $$00002$ after
    // preprocessor, compiler and assembler, $$00003$ where -O adds the optimizer or -Mg the
    // partial link. With -f the library becomes -lc_f+f or -ldos+f, but the row with -3 keeps
    // plain -ldos. The z.o of the last row is not created, which the fake linker does not mind.
    const link_case cases[] = {
        {{"x.c"}, at_prefix(R"(C:\tools/bin/brunm.exe -LC:\tools/lib/m09 -C0 $$00002$ -lc)")},
        {{"-Ml", "x.c"}, at_prefix(R"(C:\tools/bin/brun.exe -y -N -LC:\tools/lib/i386 -3 -C0 $$00002$ -lc)")},
        {{"-Ms", "-i", "-x", "-L", "x.c", "-lm"}, at_prefix(R"(C:\tools/bin/brun.exe -y -0 $$00002$ -lm -lc_s)")},
        {{"-Mg", "-o", "p", "x.c"}, at_prefix(R"(C:\tools/bin/gcc -o p --static $$00003$)")},
        {{"-M8", "x.c"}, at_prefix(R"(C:\tools/bin/ld.exe -LC:\tools/lib -C0 $$00002$ -lc)")},
        {{"-M0", "-O", "x.c"}, at_prefix(R"(C:\tools/bin/ld.exe /lib/crt0.o $$00003$ -lc)")},
        {{"-Mf", "x.c"}, at_prefix(R"(C:\tools/bin/brun.exe -y -i -LC:\tools/lib -0 -C0 $$00002$ -lc_f)")},
        {{"-Mf", "-f", "x.c"}, at_prefix(R"(C:\tools/bin/brun.exe -y -i -LC:\tools/lib -0 -C0 $$00002$ -lc_f+f)")},
        {{"-Md", "-f", "-3", "x.c"}, at_prefix(R"(C:\tools/bin/brun.exe -y -d -T100 -LC:\tools/lib/i386 -3 -C0 $$00002$ -ldos)")},
        {{"-Md", "-f", "-Xfoo", "x.c", "-", "z.o"}, at_prefix(R"(C:\tools/bin/brun.exe -y foo -d -T100 -i -LC:\tools/lib -0 -C0 $$00002$ - z.o -ldos+f)")},
    };
    put("x.c");
    for (const link_case& c : cases) {
        std::vector<std::string> args = {"-v"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.link);
        run_result r = vek(args);
        EXPECT_EQ(last_line(r.err), c.link) << r.err;
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(temps().empty());
    }
}

TEST_F(Link, LinkerOptionAndUnreadInputWarnings)
{
    const warning_case cases[] = {
        {{"-Mc", "-c", "-L/foo", "x.c", "-s", "-Q", "-lm", "-X-m", "-sx"},
         "warning: linker option -L/foo unused.\n"
         "warning: linker option -m unused.\n"
         "warning: linker option -s unused.\n"
         "warning: option -Q not recognised.\n"
         "warning: linker option -lm unused.\n"
         "warning: option -sx not recognised.\n"},
        {{"-c", "-Md", "x.c"}, ""},
        {{"-Md", "x.c"}, ""},
        {{"-c", "-i", "-Ml", "x.c"}, "warning: linker option -i unused.\n"},
        {{"-i", "-Ml", "x.c"}, ""},
        {{"-c", "-L", "-x", "-i", "-Mn", "x.c"},
         "warning: linker option -i unused.\n"
         "warning: linker option -x unused.\n"
         "warning: linker option -L unused.\n"},
        {{"-M0", "-c", "x.c"}, ""},
        {{"-c", "-Q", "-X-zq", "x.c"}, ""},  // targets 2 to 5 are not examined
        {{"-Mn", "-X-s-", "-X-y", "-Xfoo", "-X-zq", "-Q", "x.c"},
         "warning: unknown option -zq passed to linker.\n"
         "warning: unknown option -Q passed to linker.\n"},
        // In a run that does not link, each named input that no pass reads makes nothing: one
        // warning each, for every target.  A link reads them all.
        {{"-c", "prog.cpp"}, "warning: input file prog.cpp unused.\n"},
        {{"-c", "nosuch.cpp"}, "warning: input file nosuch.cpp unused.\n"},
        {{"-c", "-I", "inc", "x.c"}, "warning: input file inc unused.\n"},
        {{"-M0", "-S", "x.c", "y.o"}, "warning: input file y.o unused.\n"},
        {{"-E", "x.c", "y.s"}, "warning: input file y.s unused.\n"},
        {{"-P", "-Md", "y.s", "x.c"}, "warning: input file y.s unused.\n"},
        {{"-c", "x.c", "y.s"}, ""},
        {{"x.c", "y.o", "prog.cpp"}, ""},
    };
    put("x.c");
    put("y.s");
    put("y.o");
    for (const warning_case& c : cases) {
        std::string label;
        for (const std::string& a : c.args) label += a + " ";
        SCOPED_TRACE(label);
        run_result r = vek(c.args);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, 0);
    }
    // An unknown option still reaches the linker.
    log();
    vek({"-Mn", "x.c", "-Q"});
    EXPECT_EQ(last_line(log()), at_prefix("brun.exe -y -i -LC:\\tools/lib -0 -C0 $$00002$ -Q -lc"));
}

TEST_F(Link, FailedLinkAndSkippedLink)
{
    put("x.c");
    // The fake linker exits without a word, so the empty text shows that the driver adds no
    // message of its own and reports the failure by its status.
    run_result r = vek({"x.c"}, {{"FAKE_PASS_FAIL", "brunm.exe"}});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(temps().empty());

    // With the program gone from the only folder that held it, the message gives the bare name, as
    // there is no path to show. The temporary files must be cleared in this case too.
    uninstall("C:\\tools/bin/brunm.exe");
    r = vek({"x.c"});
    EXPECT_EQ(r.err, "Unable to execute brunm.exe\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(temps().empty());
}
