// Temporary files: their removal with its rm lines and "Error unlinking" rule and the exit
// statuses that follow; names that someone else holds (a file, a folder, a link, an input)
// are skipped and left alone.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "vek_tree.h"

using TempFiles = VekTree;

TEST_F(TempFiles, TemporaryFilesAreRemoved)
{
    put("x.c");
    run_result r = vek({"-c", "x.c"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(temps().empty());
    EXPECT_EQ(get("x.o"), "kalvm.exe output\n");

    // -vv: the search list, the echo, and an rm line before each removal.
    r = vek({"-vv", "-c", "x.c"});
    EXPECT_EQ(r.err, at_prefix(R"(PATH0=C:\tools/lib/m09/
PATH1=C:\tools/lib/
PATH2=C:\tools/bin/
C:\tools/bin/vek-cpp.exe x.c -o $$00000$ -D__6809__ -D__VEK_VERSION__=0x010001L -IC:\tools/usr/include
C:\tools/bin/vek-cc1.exe $$00000$ -o $$00001$
C:\tools/bin/kalvm.exe $$00001$ -o x.o -u -w -n x.s
rm $$00000$
rm $$00001$
)"));
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(temps().empty());

    // A dry run touches no file, not even one of a temporary name.
    put("$$00000$", "keep\n");
    r = vek({"-vvv", "-c", "x.c"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(get("$$00000$"), "keep\n");
}

TEST_F(TempFiles, MissingTemporaryFile)
{
    // A pass that succeeds without writing its output: the clean-up reports it, status 1.
    put("x.c");
    std::vector<std::pair<std::string, std::string>> env = {
        {"FAKE_PASS_NOWRITE", "vek-cc1.exe"}, {"FAKE_PASS_NOCHECK", "1"}};
    run_result r = vek({"-c", "x.c"}, env);
    EXPECT_EQ(r.err, "Error unlinking $$00001$\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(temps().empty());

    // After a failed pass the removal of what it never wrote is silent, unless -vv.
    r = vek({"-c", "x.c"}, {{"FAKE_PASS_FAIL", "vek-cc1.exe"}});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);
    r = vek({"-vv", "-c", "x.c"}, {{"FAKE_PASS_FAIL", "vek-cc1.exe"}});
    EXPECT_NE(r.err.find("rm $$00000$\nrm $$00001$\nError unlinking $$00001$\n"),
              std::string::npos) << r.err;
    EXPECT_EQ(r.status, 1);
}

TEST_F(TempFiles, TemporaryDirectory)
{
    put("x.c");
    std::filesystem::create_directories(path("tmp"));
    run_result r = vek({"-vv", "-c", "-Ttmp", "x.c"});
    EXPECT_NE(r.err.find("rm tmp/$$00000$\nrm tmp/$$00001$\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(temps().empty());
}

TEST_F(TempFiles, OutputWithATemporaryNameIsKept)
{
    // The program is linked into $$00001$, a number the run skips for its temporary files:
    // the clean-up removes them and keeps the program.
    put("x.c");
    run_result r = vek({"-o", "$$00001$", "x.c"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(temps(), std::vector<std::string>{"$$00001$"});
    EXPECT_EQ(get("$$00001$"), "brunm.exe output\n");
}

TEST_F(TempFiles, NamesTakenBySomeoneElseAreSkipped)
{
    // A file and a folder of the user's with temporary names, and a named input with one:
    // the run claims the next free numbers and leaves all three as they were.
    put("x.c");
    put("$$00000$", "mine\n");
    std::filesystem::create_directories(path("$$00001$"));
    put("$$00003$", "an input\n");
    run_result r = vek({"-vv", "-c", "x.c", "$$00003$"});
    EXPECT_EQ(r.err, at_prefix(R"(PATH0=C:\tools/lib/m09/
PATH1=C:\tools/lib/
PATH2=C:\tools/bin/
C:\tools/bin/vek-cpp.exe x.c -o $$00002$ -D__6809__ -D__VEK_VERSION__=0x010001L -IC:\tools/usr/include
C:\tools/bin/vek-cc1.exe $$00002$ -o $$00004$
C:\tools/bin/kalvm.exe $$00004$ -o x.o -u -w -n x.s
warning: input file $$00003$ unused.
rm $$00002$
rm $$00004$
)"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(get("x.o"), "kalvm.exe output\n");
    EXPECT_EQ(get("$$00000$"), "mine\n");
    EXPECT_TRUE(std::filesystem::is_directory(path("$$00001$")));
    EXPECT_EQ(get("$$00003$"), "an input\n");
    std::vector<std::string> left = temps();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"$$00000$", "$$00001$", "$$00003$"}));

    // A dry run claims nothing and names the temporary files as it counts them.
    r = vek({"-vvv", "-c", "x.c"});
    EXPECT_NE(r.err.find(" -o $$00000$ "), std::string::npos) << r.err;
    EXPECT_EQ(r.status, 0);
}

#ifndef _WIN32
TEST_F(TempFiles, LinksPlantedInTheTemporaryFolderAreNotFollowed)
{
    put("x.c");
    put("victim", "victim\n");
    std::filesystem::create_directories(path("tmp"));
    std::filesystem::create_symlink("../victim", path("tmp/$$00000$"));
    std::filesystem::create_symlink("../nowhere", path("tmp/$$00001$"));
    run_result r = vek({"-v", "-Ttmp", "-c", "x.c"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find(" -o tmp/$$00002$ "), std::string::npos) << r.err;
    EXPECT_EQ(get("x.o"), "kalvm.exe output\n");
    EXPECT_EQ(get("victim"), "victim\n");
    EXPECT_FALSE(exists("nowhere"));
    EXPECT_TRUE(std::filesystem::is_symlink(path("tmp/$$00000$")));
    EXPECT_TRUE(std::filesystem::is_symlink(path("tmp/$$00001$")));
    EXPECT_EQ(temps().size(), 2u);
}
#endif

// The number in the first " -o $$nnnnn$" after `from` in the echo, or -1; `from` moves past it.
int echoed_number(const std::string& echo, size_t& from)
{
    size_t at = echo.find(" -o ", from);
    if (at == std::string::npos) return -1;
    at = echo.find("$$", at);
    if (at == std::string::npos || at + 8 > echo.size()) return -1;
    from = at + 8;
    return std::stoi(echo.substr(at + 2, 5));
}

TEST_F(TempFiles, NumbersOfOtherRunsAndNamesOfTheUsersAreSkipped)
{
    // What is planted in the folder, and vek -v -c x.c with more arguments: the numbers that
    // the preprocessor's and the compiler's outputs take (-1: anywhere but 0, one after the
    // other), where the object goes, and what is left.  A number is skipped when another run
    // holds it (its lock is there), or when its temporary or its lock is the -o output or a
    // named input, by the same spelling or another.  The object is made the first time, and
    // no planted file is changed.
    const std::string full = path("");
    struct {
        std::vector<std::string> planted;
        std::vector<std::string> args;
        int first, second;
        std::string object;
        std::vector<std::string> left;  // the names with $$ in them, sorted
    } cases[] = {
        // Another run holds number 0: this run goes on from a place of its own.
        {{"$$00000$.lock"}, {}, -1, -1, "x.o", {"$$00000$.lock"}},
        // The -o output is the lock name of a number, however it is spelled.
        {{}, {"-o", "$$00001$.lock"}, 0, 2, "$$00001$.lock", {"$$00001$.lock"}},
        {{}, {"-o", "./$$00000$.lock"}, 1, 2, "$$00000$.lock", {"$$00000$.lock"}},
        {{}, {"-o", full + "$$00001$.lock"}, 0, 2, "$$00001$.lock", {"$$00001$.lock"}},
        {{}, {"-T", ".", "-o", "$$00000$.lock"}, 1, 2, "$$00000$.lock", {"$$00000$.lock"}},
        // The -o output is a temporary name the run would hand out.
        {{}, {"-o", "$$00001$"}, 0, 2, "$$00001$", {"$$00001$"}},
        {{}, {"-o", "./$$00000$"}, 1, 2, "$$00000$", {"$$00000$"}},
        {{}, {"-T", ".", "-o", "$$00000$"}, 1, 2, "$$00000$", {"$$00000$"}},
        // A named input with a temporary name, there or not.
        {{"$$00001$"}, {"./$$00001$"}, 0, 2, "x.o", {"$$00001$"}},
        {{}, {"$$00001$"}, 0, 2, "x.o", {}},
        // ... spelled otherwise, where it does not exist: the name as the file system reads it.
        {{}, {"./$$00001$"}, 0, 2, "x.o", {}},
        {{}, {"sub/../$$00001$"}, 0, 2, "x.o", {}},
        {{}, {".//$$00000$"}, 1, 2, "x.o", {}},
        {{}, {full + "$$00001$"}, 0, 2, "x.o", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"-v", "-c", "x.c"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(args.back());
        for (const std::string& t : temps()) std::filesystem::remove(path(t));
        std::filesystem::remove(path("x.o"));
        put("x.c");
        for (const std::string& p : c.planted) put(p, "mine\n");
        run_result r = vek(args);
        size_t from = 0;
        int first = echoed_number(r.err, from);
        int second = echoed_number(r.err, from);
        if (c.first >= 0) {
            EXPECT_EQ(first, c.first) << r.err;
            EXPECT_EQ(second, c.second) << r.err;
        } else {
            EXPECT_GT(first, 0) << r.err;
            EXPECT_EQ(second, first + 1) << r.err;
        }
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(get(c.object), "kalvm.exe output\n");
        for (const std::string& p : c.planted) EXPECT_EQ(get(p), "mine\n") << p;
        std::vector<std::string> left = temps();
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, c.left);
    }
}

TEST_F(TempFiles, PassesThatRemoveTheirOutputName)
{
    // Removed and written anew: the run goes on as with a pass that writes in place.
    // Removed by a failed pass: the run fails silently.  Neither leaves a name behind.
    put("x.c");
    for (const char* pass : {"vek-cpp.exe", "vek-cc1.exe", "kalvm.exe"}) {
        SCOPED_TRACE(pass);
        run_result r = vek({"-c", "x.c"}, {{"FAKE_PASS_REWRITE", pass}});
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(get("x.o"), "kalvm.exe output\n");
        EXPECT_TRUE(temps().empty());
        std::remove(path("x.o").c_str());

        r = vek({"-c", "x.c"}, {{"FAKE_PASS_REMOVE_FAIL", pass}});
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 1);
        EXPECT_FALSE(exists("x.o"));
        EXPECT_TRUE(temps().empty());
    }
}
