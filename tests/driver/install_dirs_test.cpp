// The installation prefix, the three layouts and the order of the program search list, seen
// in the PATH lines and the directory options of a dry run; its limit; the look-up of a
// program in it.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "vek_tree.h"

namespace {

// The word of the echo line of the program whose path holds `program`, that begins with `start`.
std::string word_of(const std::string& err, const std::string& program, const std::string& start)
{
    std::istringstream lines(err);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string w;
        words >> w;  // the program itself
        if (w.find(program) == std::string::npos) continue;
        while (words >> w)
            if (w.compare(0, start.size(), start) == 0) return w;
    }
    return "(none)";
}

std::string path_lines(const std::string& err)
{
    std::string out;
    std::istringstream lines(err);
    std::string line;
    while (std::getline(lines, line))
        if (line.compare(0, 4, "PATH") == 0) out += line + "\n";
    return out;
}

struct layout_case {
    std::string argv0;
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<std::string> args;
    std::string include, libdir, rules, paths;
};

}  // namespace

class InstallDirs : public VekTree {
protected:
    // One dry run: the PATH lines and the directory options the passes receive.
    void expect(const layout_case& c)
    {
        std::vector<std::string> args = {"-vvv", "-O", "x.c"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.argv0 + " " + args.back());
        run_result r = vek(args, c.env, c.argv0);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(path_lines(r.err), at_prefix(c.paths));
        EXPECT_EQ(word_of(r.err, "vek-cpp.exe", "-I"), at_prefix(c.include)) << r.err;
        EXPECT_EQ(word_of(r.err, "peepr.exe", "-d"), at_prefix(c.rules)) << r.err;
        EXPECT_EQ(word_of(r.err, "brun", "-L"), at_prefix(c.libdir)) << r.err;
    }
};

TEST_F(InstallDirs, LayoutsAndSearchEntries)
{
    const layout_case cases[] = {
        {DRIVER, {}, {}, R"(-IC:\tools/usr/include)", R"(-LC:\tools/lib/m09)",
         R"(-dC:\tools/lib/m09)",
         "PATH0=C:\\tools/lib/m09/\nPATH1=C:\\tools/lib/\nPATH2=C:\\tools/bin/\n"},
        {DRIVER, {{"VEK_PREFIX", "/opt/x"}}, {}, "-I/opt/x/lib/vek/include",
         "-L/opt/x/lib/vek/m09", "-d/opt/x/lib/vek/m09",
         "PATH0=/opt/x/lib/vek/m09/\nPATH1=/opt/x/lib/vek/\nPATH2=/opt/x/bin/\n"},
        {R"(D:\x\bin\vek.exe)", {}, {"-M-", "-Mn"}, R"(-ID:\x/include)", R"(-LD:\x/lib)",
         R"(-dD:\x/lib/vek)", "PATH0=D:\\x/lib/vek/\nPATH1=D:\\x/bin/\n"},
        {R"(C:\tools\vek.exe)", {}, {}, "-I/usr/include", "-L/lib/m09", "-d/lib/m09",
         "PATH0=/lib/m09/\nPATH1=/lib/\nPATH2=/bin/\n"},
        // VEK_PREFIX set but empty, or one character: layout C, prefix from the driver path.
        {DRIVER, {{"VEK_PREFIX", ""}}, {}, R"(-IC:\tools/include)", R"(-LC:\tools/lib/m09)",
         R"(-dC:\tools/lib/vek/m09)",
         "PATH0=C:\\tools/lib/vek/m09/\nPATH1=C:\\tools/lib/vek/\nPATH2=C:\\tools/bin/\n"},
        {R"(C:\tools\Bin\vek.exe)", {{"VEK_PREFIX", "x"}}, {}, R"(-IC:\tools/include)",
         R"(-LC:\tools/lib/m09)", R"(-dC:\tools/lib/vek/m09)",
         "PATH0=C:\\tools/lib/vek/m09/\nPATH1=C:\\tools/lib/vek/\nPATH2=C:\\tools/bin/\n"},
        // The command line is read after VEK_PREFIX: -M/dir and -M/ override it.
        {DRIVER, {{"VEK_PREFIX", "/a"}}, {"-M/opt/x", "-Ml"}, "-I/opt/x/lib/vek/include",
         "-L/opt/x/lib/vek/i386", "-d/opt/x/lib/vek/i386",
         "PATH0=/opt/x/lib/vek/i386/\nPATH1=/opt/x/lib/vek/\nPATH2=/opt/x/bin/\n"},
        {DRIVER, {{"VEK_PREFIX", "/a"}}, {"-M/", "-Md"}, R"(-IC:\tools/usr/include)",
         R"(-LC:\tools/lib)", R"(-dC:\tools/lib)", "PATH0=C:\\tools/lib/\nPATH1=C:\\tools/bin/\n"},
    };
    for (const layout_case& c : cases) expect(c);
}

TEST_F(InstallDirs, DriverPathsWithoutAPrefix)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows gives the driver its full path, with a drive before any \\BIN "
                    "and '\\' between its folders";
#endif
    // Nothing before \BIN, or a '/' path: no prefix.
    const layout_case cases[] = {
        {R"(\BIN\vek.exe)", {}, {"-Md"}, "-I/usr/include", "-L/lib", "-d/lib",
         "PATH0=/lib/\nPATH1=/bin/\n"},
        {"/opt/tools/BIN/vek", {}, {"-Md"}, "-I/usr/include", "-L/lib", "-d/lib",
         "PATH0=/lib/\nPATH1=/bin/\n"},
    };
    for (const layout_case& c : cases) expect(c);
}

TEST_F(InstallDirs, SearchListOrder)
{
    // -B values in order (a repeat dropped), VEK_EXEC_PREFIX, the model g entry, then the
    // entries made from the prefix; '~' stands for the prefix, only the first one.
    run_result r = vek({"-vvv", "-c", "-Bb1/", "-B~/x/", "-Bb1/", "-B~/y~/", "-Mg", "y.s"},
                       {{"VEK_EXEC_PREFIX", "e/"}});
    EXPECT_EQ(path_lines(r.err), at_prefix(R"(PATH0=b1/
PATH1=C:\tools/x/
PATH2=C:\tools/y~/
PATH3=e/
PATH4=/usr/bin/i386-uclibc-
PATH5=C:\tools/lib/
PATH6=C:\tools/bin/
)"));
    // An empty VEK_EXEC_PREFIX adds nothing.
    r = vek({"-vvv", "-c", "y.s"}, {{"VEK_EXEC_PREFIX", ""}});
    EXPECT_EQ(path_lines(r.err), at_prefix("PATH0=C:\\tools/lib/m09/\nPATH1=C:\\tools/lib/\n"
                                           "PATH2=C:\\tools/bin/\n"));
}

TEST_F(InstallDirs, SearchListHoldsFifteenEntries)
{
    // Model 9 adds three entries of its own after the -B values: twelve -B values fill the
    // list, a thirteenth distinct one overflows it; a repeated value takes no place.
    std::vector<std::string> args = {"-vvv", "-c", "y.s"};
    std::string paths;
    for (int k = 0; k < 12; k++) {
        args.push_back("-B" + std::to_string(k) + "/");
        args.push_back("-B" + std::to_string(k) + "/");
        paths += "PATH" + std::to_string(k) + "=" + std::to_string(k) + "/\n";
    }
    paths += at_prefix("PATH12=C:\\tools/lib/m09/\nPATH13=C:\\tools/lib/\n"
                       "PATH14=C:\\tools/bin/\n");
    run_result r = vek(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err.substr(0, paths.size()), paths);

    args.push_back("-B12/");
    r = vek(args);
    EXPECT_EQ(r.err, at_prefix("C:\\tools\\BIN\\vek.exe: Fatal error: Too many -B options.\n"));
    EXPECT_EQ(r.status, 1);

    // The same limit holds for VEK_EXEC_PREFIX.
    args.pop_back();
    r = vek(args, {{"VEK_EXEC_PREFIX", "e/"}});
    EXPECT_EQ(r.err, at_prefix("C:\\tools\\BIN\\vek.exe: Fatal error: Too many -B options.\n"));
}

TEST_F(InstallDirs, LookupThroughSearchEntries)
{
    put("y.s");
    // '~' in an entry stands for the prefix; an entry without a trailing '/' is a plain
    // prefix of the name.
    install("C:\\tools/x/kalvm.exe");
    run_result r = vek({"-v", "-c", "-B~/x/", "y.s"});
    EXPECT_EQ(r.err, at_prefix("C:\\tools/x/kalvm.exe y.s -o y.o -u -w -n y.s\n"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(log(), "kalvm.exe y.s -o y.o -u -w -n y.s\n");
    EXPECT_EQ(get("y.o"), "kalvm.exe output\n");

    install("pre-kalvm.exe");
    r = vek({"-v", "-c", "-Bpre-", "y.s"});
    EXPECT_EQ(r.err, "pre-kalvm.exe y.s -o y.o -u -w -n y.s\n");
    EXPECT_EQ(log(), "kalvm.exe y.s -o y.o -u -w -n y.s\n");

    // An entry whose folder is not there is passed over, and one that holds some of the
    // programs gives those; the others come from the entries after it.
    put("z.c");
    install("some/vek-cpp.exe");
    r = vek({"-v", "-c", "-Bnone/", "-Bsome/", "z.c"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string programs;
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);)
        programs += line.substr(0, line.find(' ')) + "\n";
    EXPECT_EQ(programs, at_prefix("some/vek-cpp.exe\nC:\\tools/bin/vek-cc1.exe\n"
                                  "C:\\tools/bin/kalvm.exe\n"));
    EXPECT_EQ(get("z.o"), "kalvm.exe output\n");
    log();  // the three passes' lines, whose program names say nothing of where they were

    // A search entry of more than 1200 characters works like a short one.  (Not on Windows,
    // whose file services take names of at most 259 characters.)
#ifndef _WIN32
    std::string deep = "d";
    for (int k = 0; k < 6; k++) deep += "/" + std::string(200, 'a' + k);
    install(deep + "/kalvm.exe");
    r = vek({"-v", "-c", "-B" + deep + "/", "y.s"});
    EXPECT_EQ(r.err, deep + "/kalvm.exe y.s -o y.o -u -w -n y.s\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(log(), "kalvm.exe @VEKARGZ=y.s -o y.o -u -w -n y.s\n");  // a long path
#endif
}

#ifdef _WIN32
// A \\?\ folder is taken literally by the system: the names under it, as prefix and as -T
// folder, are joined with '\', and the passes are found and their files made there.
TEST_F(InstallDirs, LiteralFoldersJoinWithBackslashes)
{
    auto literal = [](std::string name) {
        for (char& c : name)
            if (c == '/') c = '\\';
        return "\\\\?\\" + name;
    };
    put("y.c");
    std::filesystem::create_directory(std::filesystem::u8path(path("tmp")));
    const std::string prefix = literal(root), tmp = literal(path("tmp"));
    run_result r = vek({"-v", "-c", "-T", tmp, "y.c"}, {{"VEK_PREFIX", prefix}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.rfind(prefix + "\\bin\\vek-cpp.exe y.c -o " + tmp + "\\$$00000$ ", 0), 0u)
        << r.err;
    EXPECT_EQ(get("y.o"), "kalvm.exe output\n");
    EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::u8path(path("tmp"))));
}
#endif
