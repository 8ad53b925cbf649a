// The dependency files of -MD and -MMD: their names, targets and headers for each form of the
// options, the refusals, and that a file is written whole and only by a run that succeeds.
#include <filesystem>
#include <string>
#include <vector>

#include "vek_tree.h"

namespace {

// x.c reads a.h (which reads sub/c.h), <b.h> through -Iinc and <sys.h> from the toolchain's
// include folder; a commented and a computed #include, and a header that does not exist, add
// nothing.  y.S reads a.h.
class Dependencies : public VekTree {
protected:
    void SetUp() override
    {
        VekTree::SetUp();
        for (const char* folder : {"sub", "inc", "C:\\tools/usr/include"})
            std::filesystem::create_directories(path(folder));
        put("x.c",
            "#include \"a.h\"\n"
            "  #  include <b.h> /* angle */\n"
            "#include <sys.h>\n"
            "/* #include \"hidden.h\" */\n"
            "#include HEADER\n"
            "#if 0\n#include \"missing.h\"\n#endif\n"
            "const char* s = \"#include <nope.h>\";\n");
        put("a.h", "#include \"sub/c.h\"\n");
        put("sub/c.h", "#include \"d.h\"\n");  // sub/d.h does not exist, so d.h is not listed
        put("inc/b.h", "int b;\n");
        put("C:\\tools/usr/include/sys.h", "#include <b.h>\n");
        put("y.S", "#include \"a.h\"\n");
        put("my $src.c", "#include \"my #h.h\"\n");
        put("my #h.h");
    }
};

struct deps_case {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> files;  // name, whole text
};

TEST_F(Dependencies, FilesForEachFormOfTheOptions)
{
    const std::string sys = "C:\\tools/usr/include/sys.h";
    const std::vector<deps_case> cases = {
        {{"-c", "-MD", "x.c", "-Iinc"}, {{"x.d", "x.o: x.c a.h sub/c.h inc/b.h " + sys + "\n"}}},
        {{"-c", "-MMD", "x.c", "-Iinc/"}, {{"x.d", "x.o: x.c a.h sub/c.h inc/b.h\n"}}},
        // -I as a letter: no toolchain folder.
        {{"-c", "-MD", "-I", "x.c", "-Iinc"}, {{"x.d", "x.o: x.c a.h sub/c.h inc/b.h\n"}}},
        {{"-S", "-MD", "x.c", "-o", "out.s"}, {{"out.d", "out.s: x.c a.h sub/c.h " + sys + "\n"}}},
        // -E: the text goes to standard output; the rule names the object.
        {{"-E", "-MD", "x.c", "-o", "pre.i"}, {{"pre.d", "x.o: x.c a.h sub/c.h " + sys + "\n"}}},
        {{"-E", "-MMD", "y.S", "-Iinc"}, {{"y.d", "y.o: y.S a.h sub/c.h\n"}}},
        // A link: one source takes the output's name, two take their own.
        {{"-MD", "x.c", "-o", "prog"}, {{"prog.d", "prog: x.c a.h sub/c.h " + sys + "\n"}}},
        {{"-MD", "x.c", "y.S", "-o", "prog"},
         {{"x.d", "x.o: x.c a.h sub/c.h " + sys + "\n"}, {"y.d", "y.o: y.S a.h sub/c.h\n"}}},
        {{"-c", "-MMD", "-MFdeps.txt", "-MT", "t $1", "-MQt $2", "-MP", "x.c", "-Iinc"},
         {{"deps.txt", "t $1 t\\ $$2: x.c a.h sub/c.h inc/b.h\na.h:\nsub/c.h:\ninc/b.h:\n"}}},
        {{"-c", "-MD", "-MF", "sub/x.dep", "-MTx", "x.c"}, {{"sub/x.dep", "x: x.c a.h sub/c.h " + sys + "\n"}}},
        {{"-c", "-Wp,-MD,w.d", "x.c", "-o", "sub/x.o"}, {{"w.d", "sub/x.o: x.c a.h sub/c.h " + sys + "\n"}}},
        {{"-c", "-Wp,-MMD,sub/.x.o.d", "x.c", "-o", "sub/x.o"}, {{"sub/.x.o.d", "sub/x.o: x.c a.h sub/c.h\n"}}},
        {{"-c", "-MD", "my $src.c"}, {{"my $src.d", "my\\ $$src.o: my\\ $$src.c my\\ \\#h.h\n"}}},
        // A long rule goes on over lines.
        {{"-c", "-MD", "-MQ", "a_long_target_name_that_fills_the_line_of_the_rule_up.o", "x.c"},
         {{"x.d", "a_long_target_name_that_fills_the_line_of_the_rule_up.o: x.c a.h sub/c.h \\\n " +
                      sys + "\n"}}},
    };
    for (const deps_case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += " " + a;
        SCOPED_TRACE(line);
        run_result r = vek(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        for (const auto& f : c.files) {
            EXPECT_EQ(get(f.first), at_prefix(f.second)) << f.first;
            uninstall(f.first);
        }
        EXPECT_TRUE(temps().empty());
        log();
    }
}

TEST_F(Dependencies, Refusals)
{
    put("x.s");
    put("x.d", "old\n");
    const std::string fatal = at_prefix("C:\\tools\\BIN\\vek.exe: Fatal error: ");
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"-c", "-MD", "x.s"},
         fatal + "-MD and -MMD take only C sources and assembler sources to preprocess, not x.s.\n"},
        {{"-c", "-MF", "d", "x.c"}, fatal + "-MF, -MT, -MQ and -MP need -MD or -MMD.\n"},
        {{"-c", "-MP", "x.c"}, fatal + "-MF, -MT, -MQ and -MP need -MD or -MMD.\n"},
        {{"-c", "-MD", "-MF", "d", "x.c", "y.S"}, fatal + "only one source file with -MF allowed.\n"},
        {{"-c", "-MD", "x.c", "-MT"}, fatal + "Last option requires an argument.\n"},
        {{"-c", "-MD", "-MF", "", "x.c"}, fatal + "-MF names no file.\n"},
        // The dependency file is never an input, a header read or the -o output.
        {{"-c", "-MD", "-MF", "x.c", "x.c"}, "Input file x.c would be overwritten\n"},
        {{"-c", "-MD", "-MF", "./sub/c.h", "x.c"}, "Input file ./sub/c.h would be overwritten\n"},
        {{"-c", "-MD", "x.c", "-o", "x.d"}, "Input file x.d would be overwritten\n"},
        {{"-c", "-MD", "-MF", "no/such/folder/x.d", "x.c"},
         "Cannot write dependency file no/such/folder/x.d\n"},
        {{"-c", "-MD", "-MT", "a\nb", "x.c"},
         "Cannot name a\nb in dependency file x.d: a rule cannot hold a line break\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[2]);
        run_result r = vek(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(log(), "");  // no pass ran
        EXPECT_EQ(get("x.d"), "old\n");
        EXPECT_EQ(get("sub/c.h"), "#include \"d.h\"\n");
        EXPECT_FALSE(exists("x.o"));
        EXPECT_TRUE(temps().empty());
    }
}

// The object follows its headers (the stand-in passes carry them), and the rule is replaced
// whole by a run that succeeds; a failed run and a dry run leave the old one.
TEST_F(Dependencies, WrittenOnlyByARunThatSucceeds)
{
    const std::vector<std::pair<std::string, std::string>> carry = {{"FAKE_PASS_CARRY", "1"}};
    put("x.d", "old\n");
    ASSERT_EQ(vek({"-c", "-MMD", "x.c", "-Iinc"}, carry).status, 0);
    const std::string rule = "x.o: x.c a.h sub/c.h inc/b.h\n";
    EXPECT_EQ(get("x.d"), rule);
    std::string object = get("x.o");
    EXPECT_NE(object.find("#include \"d.h\""), std::string::npos);  // sub/c.h, through a.h
    put("sub/c.h", "int c;\n");
    ASSERT_EQ(vek({"-c", "-MMD", "x.c", "-Iinc"}, carry).status, 0);
    EXPECT_NE(get("x.o"), object);

    put("x.d", "old\n");
    for (const char* pass : {"vek-cpp.exe", "kalvm.exe"}) {
        SCOPED_TRACE(pass);
        run_result r = vek({"-c", "-MD", "x.c"}, {{"FAKE_PASS_FAIL", pass}});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(get("x.d"), "old\n");
        EXPECT_TRUE(temps().empty());
    }
    EXPECT_EQ(vek({"-vvv", "-c", "-MD", "x.c"}).status, 0);
    EXPECT_EQ(get("x.d"), "old\n");
    EXPECT_TRUE(temps().empty());
}

}  // namespace
