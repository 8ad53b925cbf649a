// The guard that keeps a pass or the link from writing over a file it reads or one named as
// an input: by the same name, another path or a link, also in a dry run.
#include <filesystem>
#include <string>
#include <vector>

#include "file_identity.h"
#include "vek_tree.h"

using OverwriteGuard = VekTree;

// The guards compare names that do not exist yet as the file system reads them.
TEST(NameSpelling, NamesAreComparedAsTheFileSystemReadsThem)
{
    const std::string here = std::filesystem::current_path().u8string();
    struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"x.o", "./x.o", true},
        {"x.o", ".//x.o", true},
        {"x.o", "sub/../x.o", true},
        {"a/b/../../x.o", "x.o", true},
        {"sub/x.o", "sub/./x.o/", true},
        {"x.o", "sub/x.o", false},
        {"../x.o", "x.o", false},
        {"../../x.o", "../x.o", false},
        {"/x.o", "/../x.o", true},
#ifdef _WIN32
        {"sub\\x.o", "sub/x.o", true},
        {"X.O", "x.o", true},
#else
        {"X.O", "x.o", false},
#endif
    };
    for (const auto& c : cases) {
        EXPECT_EQ(same_name(c.a, c.b), c.same) << c.a << " " << c.b;
        EXPECT_EQ(name_key(c.a) == name_key(c.b), c.same) << c.a << " " << c.b;
    }
    EXPECT_TRUE(same_name((here + "/x.o").c_str(), "x.o"));
    EXPECT_TRUE(same_name((here + "/sub/../x.o").c_str(), "./x.o"));
    EXPECT_FALSE(same_name((here + "/../x.o").c_str(), "x.o"));
}

TEST_F(OverwriteGuard, NoPassWritesOverAnInput)
{
    struct {
        std::vector<std::string> args;
        std::string victim;
        std::string echo;  // what ran before the guard stopped the run
    } cases[] = {
        // The optimizer would read and write y.s.
        {{"-S", "-O", "y.s"}, "y.s", ""},
        // The assembler would write the C source.
        {{"-c", "-o", "x.c", "x.c"}, "x.c",
         at_prefix(R"(C:\tools/bin/vek-cpp.exe x.c -o $$00000$ -D__6809__ -D__VEK_VERSION__=0x010001L -IC:\tools/usr/include
C:\tools/bin/vek-cc1.exe $$00000$ -o $$00001$
)")},
        // The same source reached by another path.
        {{"-c", "-o", "./x.c", "x.c"}, "./x.c",
         at_prefix(R"(C:\tools/bin/vek-cpp.exe x.c -o $$00000$ -D__6809__ -D__VEK_VERSION__=0x010001L -IC:\tools/usr/include
C:\tools/bin/vek-cc1.exe $$00000$ -o $$00001$
)")},
        // The link would write an object it reads.
        {{"-o", "z.o", "y.s", "z.o"}, "z.o",
         at_prefix("C:\\tools/bin/kalvm.exe y.s -o $$00000$ -u -w -n y.s\n")},
#ifdef _WIN32
        // Names that differ only in case are one file on Windows: -S on x.S would write
        // the source.
        {{"-S", "x.S"}, "x.s", ""},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.victim);
        for (const char* f : {"x.c", "y.s", "z.o", "x.S"}) put(f, "input\n");
        std::vector<std::string> args = {"-v"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        run_result r = vek(args);
        EXPECT_EQ(r.err, c.echo + "Input file " + c.victim + " would be overwritten\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(get(c.victim), "input\n");
        EXPECT_TRUE(temps().empty());
    }

#ifdef _WIN32
    // A named input that does not exist yet is compared by its name as NTFS compares names,
    // without regard to case beyond ASCII too: the link would write \xC3\x84.out (Ä.out).
    {
        run_result r = vek({"-o", "\xC3\xA4.out", "y.s", "\xC3\x84.out"});
        EXPECT_EQ(r.err, "Input file \xC3\xA4.out would be overwritten\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_FALSE(exists("\xC3\xA4.out"));
    }
#endif

    // A hard link is the same file under another name.
    std::error_code ec;
    std::filesystem::create_hard_link(path("x.c"), path("same.c"), ec);
    if (!ec) {
        run_result r = vek({"-S", "-o", "same.c", "x.c"});
        EXPECT_EQ(r.err, "Input file same.c would be overwritten\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(get("x.c"), "input\n");
        EXPECT_TRUE(temps().empty());
    }

    // So is a symbolic link: the object's name leading to the source is never made or
    // written.  (Where the host lets the test make one.)
    std::filesystem::create_symlink("x.c", path("link.o"), ec);
    if (!ec) {
        run_result r = vek({"-c", "-o", "link.o", "x.c"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("Input file link.o would be overwritten\n"), std::string::npos)
            << r.err;
        EXPECT_EQ(get("x.c"), "input\n");
        EXPECT_TRUE(temps().empty());
    }

    // A dry run reports it too, and the run ends there.
    log();
    put("y.s", "input\n");
    run_result r = vek({"-vvv", "-S", "-O", "y.s", "w.c"});
    EXPECT_EQ(r.err, at_prefix(R"(PATH0=C:\tools/lib/m09/
PATH1=C:\tools/lib/
PATH2=C:\tools/bin/
Input file y.s would be overwritten
)"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(log(), "");
}
