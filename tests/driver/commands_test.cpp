// Command assembly: program lookup with fallback, '~' and bare names, the verbose echo, the
// dry run, and the hand-over of long commands through VEKARGZ.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "vek_tree.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

using Commands = VekTree;

TEST_F(Commands, PreprocessorFallbackAndBareNames)
{
    put("x.c");
    // Without vek-cpp.exe the compiler preprocesses and compiles in one run; the pass is
    // still started under the name first asked for.
    uninstall("C:\\tools/bin/vek-cpp.exe");
    run_result r = vek({"-v", "-c", "x.c"});
    EXPECT_EQ(r.err, at_prefix(R"(C:\tools/bin/vek-cc1.exe x.c -o $$00000$ -D__6809__ -D__VEK_VERSION__=0x010001L -IC:\tools/usr/include
C:\tools/bin/kalvm.exe $$00000$ -o x.o -u -w -n x.s
)"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(log(), at_prefix(R"(vek-cpp.exe x.c -o $$00000$ -D__6809__ -D__VEK_VERSION__=0x010001L -IC:\tools/usr/include
kalvm.exe $$00000$ -o x.o -u -w -n x.s
)"));

    // Neither found: vek-cpp.exe by its bare name, through PATH, and no single run.
    uninstall("C:\\tools/bin/vek-cc1.exe");
    install("path/vek-cpp.exe");
    r = vek({"-v", "-E", "x.c"});
    EXPECT_EQ(r.err, at_prefix("vek-cpp.exe x.c -D__6809__ -D__VEK_VERSION__=0x010001L "
                               "-IC:\\tools/usr/include\n"));
    EXPECT_EQ(r.out, "vek-cpp.exe output\n");
    EXPECT_EQ(r.status, 0);

    // Found nowhere at all: it cannot be started.
    uninstall("path/vek-cpp.exe");
    r = vek({"-c", "x.c"});
    EXPECT_EQ(r.err, "Unable to execute vek-cpp.exe\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(temps().empty());
}

TEST_F(Commands, ProgramThatCannotBeStarted)
{
    // Present in a search entry but not a program: started, fails to start, reported.
    put("y.s");
    uninstall("C:\\tools/bin/kalvm.exe");
    put("C:\\tools/bin/kalvm.exe", "not a program\n");
    run_result r = vek({"-c", "y.s"});
    EXPECT_EQ(r.err, at_prefix("Unable to execute C:\\tools/bin/kalvm.exe\n"));
    EXPECT_EQ(r.status, 1);
}

#if !defined(_WIN32) && defined(VALGRIND_PATH)
// Where vfork is carried out as fork (valgrind here, qemu-user alike) a failed start is still
// told, and a good one still runs.
TEST_F(Commands, StartsWhereVforkIsFork)
{
#ifdef VEK_TARGET_EMULATOR
    GTEST_SKIP() << "the driver runs under qemu-user here, which cannot run under this host's "
                    "valgrind; qemu-user carries vfork out as fork itself, so the other tests of "
                    "starts show the same";
#endif
    wrapper = {VALGRIND_PATH, "-q"};
#ifdef VEK_STATIC_PROGRAMS
    // vek is a static program (on every Linux host): memcheck cannot take over the allocator
    // of a static C library and reports the library's own start-up; the starts are what this
    // test watches, and any tool makes vfork a fork.
    wrapper.push_back("--tool=none");
#endif
    put("x.c");
    put("y.s");
    run_result r = vek({"-c", "x.c"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(get("x.o"), "kalvm.exe output\n");

    uninstall("C:\\tools/bin/kalvm.exe");
    put("C:\\tools/bin/kalvm.exe", "not a program\n");
    r = vek({"-c", "y.s"});
    EXPECT_EQ(r.err, "Unable to execute ./C:\\tools/bin/kalvm.exe\n");
    EXPECT_EQ(r.status, 1);

    uninstall("C:\\tools/bin/vek-cpp.exe");
    uninstall("C:\\tools/bin/vek-cc1.exe");
    r = vek({"-c", "x.c"});
    EXPECT_EQ(r.err, "Unable to execute vek-cpp.exe\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(temps().empty());
}
#endif

TEST_F(Commands, HandOverFrom128Characters)
{
    // C:\tools/bin/kalvm.exe y.s -o y.o -u <pad> -w -n y.s counts 48 plus the pad.
    put("y.s");
    std::string pad(79, 'P');
    run_result r = vek({"-c", "-A" + pad, "y.s"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(log(), "kalvm.exe y.s -o y.o -u " + pad + " -w -n y.s\n");

    pad += 'P';
    r = vek({"-v", "-c", "-A" + pad, "y.s"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, at_prefix("C:\\tools/bin/kalvm.exe y.s -o y.o -u ") + pad + " -w -n y.s\n");
    EXPECT_EQ(log(), "kalvm.exe @VEKARGZ=y.s -o y.o -u " + pad + " -w -n y.s\n");
    EXPECT_EQ(get("y.o"), "kalvm.exe output\n");

    // VEKARGZ is gone again for the next command.
    put("x.c");
    r = vek({"-c", "-P" + pad, "x.c"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(log(), "vek-cpp.exe @VEKARGZ=x.c -o $$00000$ -D__6809__ " + pad +
                         at_prefix(R"( -D__VEK_VERSION__=0x010001L -IC:\tools/usr/include
vek-cc1.exe $$00000$ -o $$00001$
kalvm.exe $$00001$ -o x.o -u -w -n x.s
)"));
}

TEST_F(Commands, ManyArguments)
{
    put("y.s");
    std::vector<std::string> args = {"-c", "y.s"};
    std::string expected = "kalvm.exe y.s -o y.o -u";
    for (int k = 0; k < 25; k++) {
        args.push_back("-A" + std::string(1, 'a' + k));
        expected += " " + std::string(1, 'a' + k);
    }
    run_result r = vek(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(log(), expected + " -w -n y.s\n");
}

TEST_F(Commands, DryRunEchoesAndStartsNothing)
{
    put("x.c");
    run_result r = vek({"-vvv", "x.c"});
    EXPECT_EQ(r.err, at_prefix(R"(PATH0=C:\tools/lib/m09/
PATH1=C:\tools/lib/
PATH2=C:\tools/bin/
C:\tools/bin/vek-cpp.exe x.c -o $$00000$ -D__6809__ -D__VEK_VERSION__=0x010001L -IC:\tools/usr/include
C:\tools/bin/vek-cc1.exe $$00000$ -o $$00001$
C:\tools/bin/kalvm.exe $$00001$ -o $$00002$ -u -w -n x.s
C:\tools/bin/brunm.exe -LC:\tools/lib/m09 -C0 $$00002$ -lc
rm $$00000$
rm $$00001$
rm $$00002$
)"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(log(), "");
    EXPECT_FALSE(exists("a.out"));
}

TEST_F(Commands, FailedPassIsSilentAndStopsTheChain)
{
    put("x.c");
    run_result r = vek({"-v", "x.c"}, {{"FAKE_PASS_FAIL", "vek-cc1.exe"}});
    EXPECT_EQ(r.err, at_prefix(R"(C:\tools/bin/vek-cpp.exe x.c -o $$00000$ -D__6809__ -D__VEK_VERSION__=0x010001L -IC:\tools/usr/include
C:\tools/bin/vek-cc1.exe $$00000$ -o $$00001$
)"));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(temps().empty());
    EXPECT_FALSE(exists("a.out"));
}

TEST_F(Commands, AnyNonZeroStatusIsAFailedPass)
{
    // Also statuses that do not fit a small number (on Windows, those of a program ended by
    // an exception, such as 0xC0000005): the pass ran and failed, it was not unstartable.
    put("y.s");
    for (const char* status : {"2", "255", "-1", "-1073741819"}) {
        SCOPED_TRACE(status);
        run_result r = vek({"-c", "y.s"}, {{"FAKE_PASS_FAIL", "kalvm.exe"},
                                           {"FAKE_PASS_STATUS", status}});
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(log(), "kalvm.exe y.s -o y.o -u -w -n y.s\n");
        EXPECT_FALSE(exists("y.o"));
    }
}

// A final output that a failed pass or link began to write is removed, so that no build
// tool takes it as built; one it never touched (an earlier build's) stays, and what passes
// that succeeded made stays.  A pass that succeeded leaves its output as it left it: absent
// when it wrote nothing.  Each case says what the next make then does: it compiles again
// where the object is gone, and trusts an earlier object by its time stamp.
TEST_F(Commands, FinalOutputIsWholeOrAbsent)
{
    struct {
        const char* setting;
        const char* pass;
        std::vector<std::string> args;
        const char* old;  // the output before the run, or null
        int status;
        const char* after;  // the output after the run, or null when it must not exist
        bool next_make_builds;
    } cases[] = {
        {"FAKE_PASS_PARTIAL", "kalvm.exe", {"-c", "y.s"}, nullptr, 1, nullptr, true},
        {"FAKE_PASS_PARTIAL", "kalvm.exe", {"-c", "y.s"}, "old\n", 1, nullptr, true},
        {"FAKE_PASS_FAIL", "kalvm.exe", {"-c", "y.s"}, nullptr, 1, nullptr, true},
        {"FAKE_PASS_FAIL", "kalvm.exe", {"-c", "y.s"}, "old\n", 1, "old\n", false},
        {"FAKE_PASS_REMOVE_FAIL", "kalvm.exe", {"-c", "y.s"}, nullptr, 1, nullptr, true},
        {"FAKE_PASS_NOWRITE", "kalvm.exe", {"-c", "y.s"}, nullptr, 0, nullptr, true},
        {"FAKE_PASS_NOWRITE", "kalvm.exe", {"-c", "y.s"}, "old\n", 0, "old\n", false},
        {"FAKE_PASS_REWRITE", "kalvm.exe", {"-c", "y.s"}, nullptr, 0, "kalvm.exe output\n", false},
        {"FAKE_PASS_PARTIAL", "kalvm.exe", {"-c", "-o", "y.o", "y.s"}, nullptr, 1, nullptr, true},
        {"FAKE_PASS_PARTIAL", "brunm.exe", {"-o", "y.o", "y.s"}, nullptr, 1, nullptr, true},
        {"FAKE_PASS_PARTIAL", "brunm.exe", {"-o", "y.o", "y.s"}, "old\n", 1, nullptr, true},
        {"FAKE_PASS_FAIL", "brunm.exe", {"-o", "y.o", "y.s"}, "old\n", 1, "old\n", false},
    };
    put("y.s");
    put("Makefile", "y.o: y.s\n\ttrue\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " " + c.pass + " " + c.args[1] +
                     (c.old ? " over an old output" : ""));
        std::filesystem::remove(path("y.o"));
        if (c.old) put("y.o", c.old);
        run_result r = vek(c.args, {{c.setting, c.pass}});
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, c.status);
        if (c.after)
            EXPECT_EQ(get("y.o"), c.after);
        else
            EXPECT_FALSE(exists("y.o"));
        EXPECT_TRUE(temps().empty());
#ifndef _WIN32
        // make -q: status 1 when the target is out of date.
        if (std::system("command -v make >/dev/null 2>&1") == 0) {
            int q = std::system(("cd '" + dir + "' && make -q y.o").c_str());
            EXPECT_EQ(WEXITSTATUS(q), c.next_make_builds ? 1 : 0);
        }
#endif
        log();
    }
#ifndef _WIN32
    // An output that is no regular file is never removed: here a link to the null device.
    std::filesystem::remove(path("y.o"));
    std::filesystem::create_symlink("/dev/null", path("y.o"));
    EXPECT_EQ(vek({"-c", "y.s"}, {{"FAKE_PASS_PARTIAL", "kalvm.exe"}}).status, 1);
    EXPECT_TRUE(std::filesystem::is_symlink(path("y.o")));
    std::filesystem::remove(path("y.o"));
#endif
}

#ifdef _WIN32
// The write time of a folder entry, as a listing shows it; 0 when there is none.
unsigned long long write_time(const wchar_t* name)
{
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(name, &data);
    if (h == INVALID_HANDLE_VALUE) return 0;
    FindClose(h);
    return (unsigned long long)data.ftLastWriteTime.dwHighDateTime << 32 |
           data.ftLastWriteTime.dwLowDateTime;
}
#endif

// A device as the output is written as it is: never claimed, stamped or removed.  Under wine
// NUL is the host's /dev/null, whose time shows a stamp.
TEST_F(Commands, DeviceOutputIsWrittenAsItIs)
{
#ifndef _WIN32
    GTEST_SKIP() << "the DOS device names are Windows names; /dev/null is in the table above";
#else
    put("y.s");
    const unsigned long long before = write_time(L"Z:\\dev\\null");
    for (const char* device : {"NUL", "nul", "NUL.o"}) {
        SCOPED_TRACE(device);
        run_result r = vek({"-c", "-o", device, "y.s"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        r = vek({"-c", "-o", device, "y.s"}, {{"FAKE_PASS_PARTIAL", "kalvm.exe"}});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(temps().empty());
    }
    EXPECT_EQ(write_time(L"Z:\\dev\\null"), before);
#endif
}

// Each call that makes or controls the run's job is checked: one that fails is said, the pass
// is not left running, and the run fails.  (A job that allows none inside it, as on Windows
// before 8, makes the run go on without one; wine cannot show that.)
TEST_F(Commands, FailedJobCallsAreSaid)
{
#ifndef _WIN32
    GTEST_SKIP() << "the run's job is a Windows object";
#else
    put("y.s");
    for (const char* call :
         {"CreateJobObject", "SetInformationJobObject", "AssignProcessToJobObject", "ResumeThread"}) {
        SCOPED_TRACE(call);
        run_result r = vek({"-c", "y.s"}, {{"VEK_TEST_FAIL_CALL", call}});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind(at_prefix("Unable to execute C:\\tools/bin/kalvm.exe: ") + call +
                                  " failed: ",
                              0),
                  0u)
            << r.err;
        EXPECT_EQ(log(), "");
        EXPECT_FALSE(exists("y.o"));
        EXPECT_TRUE(temps().empty());
    }
#endif
}

// With several sources, a failure in one leaves the objects the others made whole.
TEST_F(Commands, ObjectsOfPassesThatSucceededStay)
{
    put("a.s");
    put("b.s");
    run_result r = vek({"-c", "a.s", "b.s"}, {{"FAKE_PASS_PARTIAL", "b.o"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(get("a.o"), "kalvm.exe output\n");
    EXPECT_FALSE(exists("b.o"));
}

TEST_F(Commands, ArgumentsArriveWhole)
{
    // Blanks, quotes and backslashes, alone or together, and an empty argument: each reaches
    // the pass as one argument when it is started directly.
    put("y.s");
    const std::vector<std::string> odd = {"a b", "q\"uote", "back\\slash", "trail\\",
                                          "\\\"", "\\\\\" x", "tab\there", ""};
    std::vector<std::string> args = {"-c", "y.s"};
    std::string logged;
    for (const std::string& a : odd) {
        args.insert(args.end(), {"-A", a});
        logged += a.find(' ') == std::string::npos && !a.empty() ? " " + a : " '" + a + "'";
    }
    run_result r = vek(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(log(), "kalvm.exe y.s -o y.o -u" + logged + " -w -n y.s\n");

    // A long command whose arguments hold a blank or an empty one is started directly too:
    // the hand-over would split them.
    args.insert(args.end(), {"-A", std::string(60, 'P')});
    r = vek(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(log(), "kalvm.exe y.s -o y.o -u" + logged + " " + std::string(60, 'P') +
                         " -w -n y.s\n");

    // Without them it is handed over: the text in VEKARGZ is the arguments joined by single
    // spaces, unquoted; the pass splits it at the spaces.
    args = {"-c", "y.s"};
    std::string joined = "y.s -o y.o -u";
    for (const std::string& a : odd) {
        if (a.empty() || a.find(' ') != std::string::npos) continue;
        args.insert(args.end(), {"-A", a});
        joined += " " + a;
    }
    args.insert(args.end(), {"-A", std::string(80, 'P')});
    r = vek(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(log(), "kalvm.exe @VEKARGZ=" + joined + " " + std::string(80, 'P') +
                         " -w -n y.s\n");
}

TEST_F(Commands, LongCommandsWithBlanksKeepTheirWords)
{
    // Handed over, "-o" "x.c junk" would reach the linker as "-o" "x.c" "junk", and a -T
    // folder "x.c y" would make the preprocessor write x.c.
    const std::string long_dir = "-L" + std::string(100, 'L');
    put("x.c", "source\n");
    run_result r = vek({long_dir, "-o", "x.c junk", "x.c"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(log().find("\nbrunm.exe -o 'x.c junk' " + long_dir), std::string::npos);
    EXPECT_EQ(get("x.c junk"), "brunm.exe output\n");
    EXPECT_EQ(get("x.c"), "source\n");

    std::filesystem::create_directories(path("x.c y"));
    r = vek({"-T", "x.c y", "-c", "x.c", "-D" + std::string(100, 'D')});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(log().rfind("vek-cpp.exe x.c -o 'x.c y/$$00000$' -D__6809__", 0), 0u);
    EXPECT_EQ(get("x.c"), "source\n");
    EXPECT_EQ(get("x.o"), "kalvm.exe output\n");
    EXPECT_TRUE(temps().empty());

    // The optimizer's level argument is split on the hand-over road by design: a command
    // whose only blank is there still travels through VEKARGZ.
    std::filesystem::create_directories(path(std::string(60, 'T')));
    r = vek({"-T", std::string(60, 'T'), "-Md", "-O3", "-S", "x.c"});
    EXPECT_EQ(r.status, 0);
    std::string lines = log();
    EXPECT_NE(lines.find("\npeepr.exe @VEKARGZ=" + std::string(60, 'T') + "/$$00001$ -o x.s -c! "
                         "-huse16 386 "),
              std::string::npos) << lines;
}

TEST_F(Commands, BareHostLinkerThroughPath)
{
    // Model g's linker found in no search entry is started as "gcc" through PATH (on Windows
    // as gcc.exe, which the system's search adds).
    put("x.c");
    uninstall(std::string(BIN) + "/gcc");
    run_result r = vek({"-v", "-Mg", "-o", "p", "x.c"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("\ngcc -o p --static $$00003$\n"), std::string::npos) << r.err;
    EXPECT_NE(log().find("\ngcc -o p --static $$00003$\n"), std::string::npos);
    EXPECT_EQ(get("p"), "gcc output\n");
}

TEST_F(Commands, HandOverUpToTheEnvironmentLimit)
{
    // On Windows one environment variable holds at most 32766 characters: a hand-over of
    // that size goes through, a longer one cannot be started and the run fails cleanly,
    // saying why.
    // POSIX hosts take both.
    put("x.c");
    const std::string head = "x.c -D__6809__";
    const std::string tail = at_prefix(" -D__VEK_VERSION__=0x010001L -IC:\\tools/usr/include");
    for (size_t size : {size_t(32766), size_t(32767)}) {
        SCOPED_TRACE(size);
        std::vector<std::string> args = {"-E", "x.c"};
        std::string joined = head;
        auto define = [&](size_t length) {
            args.push_back("-D" + std::string(length - 2, 'M'));
            joined += " " + args.back();
        };
        while (size - joined.size() - tail.size() > 200) define(99);
        define(size - joined.size() - tail.size() - 1);
        joined += tail;
        ASSERT_EQ(joined.size(), size);

        run_result r = vek(args);
#ifdef _WIN32
        if (size > 32766) {
            EXPECT_EQ(r.err, at_prefix("Unable to execute C:\\tools/bin/vek-cpp.exe: the command is "
                                       "too long to hand over through VEKARGZ\n"));
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(log(), "");
            continue;
        }
#endif
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(log(), "vek-cpp.exe @VEKARGZ=" + joined + "\n");
    }
}

#ifndef _WIN32
TEST_F(Commands, BareNamesAreSoughtAlongPath)
{
    // As posix_spawnp seeks them: past an entry that is no folder and past a gcc that may not
    // be run, to the first that runs; an empty entry is the working folder; with none that
    // runs the start fails.
    put("x.c");
    uninstall(std::string(BIN) + "/gcc");
    put("notafolder");
    put("noexec/gcc", "not a program\n");
    const std::vector<std::string> args = {"-Mg", "-o", "p", "x.c"};
    run_result r = vek(args, {{"PATH", "notafolder:noexec:" + path("path")}});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(get("p"), "gcc output\n");

    r = vek(args, {{"PATH", "noexec"}});
    EXPECT_EQ(r.err, "Unable to execute gcc\n");
    EXPECT_EQ(r.status, 1);

    install("gcc");
    std::remove(path("p").c_str());
    r = vek(args, {{"PATH", "noexec::"}});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(get("p"), "gcc output\n");
}
#endif

#ifdef _WIN32
TEST_F(Commands, DirectStartUpToTheCommandLineLimit)
{
    // A long command with a blank in an argument is started directly: on Windows its quoted
    // command line holds at most 32 767 characters with the terminating null.  Up to that it
    // runs; beyond it nothing starts and the run fails with its own message.
    put("y.s");
    const std::string program = at_prefix("C:\\tools/bin/kalvm.exe");
    for (size_t size : {size_t(32766), size_t(32767)}) {
        SCOPED_TRACE(size);
        // kalvm.exe y.s -o y.o -u "a b..." -w -n y.s
        const std::string rest = "kalvm.exe y.s -o y.o -u \"\" -w -n y.s";
        std::string blank = "a b" + std::string(size - rest.size() - 3, 'x');
        run_result r = vek({"-c", "y.s", "-A", blank});
        if (size <= 32766) {
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(log(), "kalvm.exe y.s -o y.o -u '" + blank + "' -w -n y.s\n");
        } else {
            EXPECT_EQ(r.err, "Unable to execute " + program +
                                 ": the command is too long to start with its arguments whole\n");
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(log(), "");
        }
    }
}
#endif

#ifdef SPAWNING_PASS_PATH
// A pass that starts the real compiler and ends before it (the pass's job holds both): the
// assembler starts once the real compiler has ended, and the object is whole.
TEST_F(Commands, PassLeftRunningInTheBackgroundIsWaitedFor)
{
    put("a.c", "a\n");
    uninstall("C:\\tools/bin/vek-cc1.exe");
    install("C:\\tools/bin/vek-cc1.exe", SPAWNING_PASS_PATH);
    install("C:\\tools/bin/real-cc1.exe");
    run_result r = vek({"-c", "a.c"}, {{"FAKE_PASS_CARRY", "1"},
                                       {"FAKE_SPAWN", path("C:\\tools/bin/real-cc1.exe")},
                                       {"FAKE_SPAWN_SLEEP", "300"}});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(get("a.o"), "a\nvek-cpp.exe output\nreal-cc1.exe output\nkalvm.exe output\n");
    EXPECT_TRUE(temps().empty());
}

// The same with a real compiler that never ends: vek waits for it, and once vek is ended (as
// a build tool ends it), the job goes with it and so does the real compiler.
TEST_F(Commands, EndedDriverEndsWhatItsPassLeftRunning)
{
    put("a.c", "a\n");
    uninstall("C:\\tools/bin/vek-cc1.exe");
    install("C:\\tools/bin/vek-cc1.exe", SPAWNING_PASS_PATH);
    install("C:\\tools/bin/real-cc1.exe");
    const std::pair<std::string, std::string> env[] = {
        {"FAKE_SPAWN", path("C:\\tools/bin/real-cc1.exe")},
        {"FAKE_SPAWN_PID", path("pid")},
        {"FAKE_SPAWN_WAIT", path("never")}};
    for (const auto& kv : env) SetEnvironmentVariableA(kv.first.c_str(), kv.second.c_str());
    std::string program = path(DRIVER), line = "vek -c a.c";
    STARTUPINFOA si;
    std::memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    bool started = CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr,
                                  dir.c_str(), &si, &pi) != 0;
    for (const auto& kv : env) SetEnvironmentVariableA(kv.first.c_str(), nullptr);
    ASSERT_TRUE(started);
    std::string pid;
    for (int k = 0; k < 4000 && (pid.empty() || pid.back() != '\n'); k++) {
        Sleep(5);
        pid = get("pid");
    }
    HANDLE real = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE,
                              DWORD(std::strtoul(pid.c_str(), nullptr, 10)));
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_TIMEOUT);
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    ASSERT_NE(real, nullptr) << "the real compiler never started";
    bool ended = WaitForSingleObject(real, 10000) == WAIT_OBJECT_0;
    EXPECT_TRUE(ended) << "the real compiler runs on";
    if (!ended) {
        TerminateProcess(real, 1);
        WaitForSingleObject(real, INFINITE);
    }
    CloseHandle(real);
}
#endif
