// vek-capture end to end: the command runs with its arguments unchanged and its standard output
// in the file after the last -o; its status comes back; the errors of the helper itself; an
// output that would overwrite an input is refused; a run that fails or is interrupted leaves
// no file and an earlier file as it was; and --passes, whose text must follow the passes vek
// would run (every model, every rule file) and nothing else.
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "driver_names.h"
#include "fixtures.h"
#include "run.h"

namespace {

const std::string CAPTURE = VEK_CAPTURE_PATH;
const std::string CHILD = CAPTURE_CHILD_PATH;

class Capture : public ::testing::Test {
protected:
    void SetUp() override { dir = make_temp_dir("capture"); }
    void TearDown() override { remove_tree(dir); }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    run_result capture(const std::vector<std::string>& args) const
    {
        std::vector<std::string> all = {CHILD};
        all.insert(all.end(), args.begin(), args.end());
        return run_simple(CAPTURE, all, dir);
    }
    // The names in the folder, sorted.
    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            found.push_back(e.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
#ifndef _WIN32
    // Starts vek-capture with `args` in the folder, its standard output appended to the file
    // `out` and its standard error thrown away, with the signal `ignored` ignored and the interrupts
    // blocked as asked; returns its process number.
    pid_t start(const std::vector<std::string>& args, const std::string& out, int ignored = 0,
                bool block_interrupts = false) const
    {
        std::vector<std::string> text = {CAPTURE};
        text.insert(text.end(), args.begin(), args.end());
        std::fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            if (ignored) signal(ignored, SIG_IGN);
            if (block_interrupts) {
                sigset_t set;
                sigemptyset(&set);
                for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) sigaddset(&set, sig);
                sigprocmask(SIG_BLOCK, &set, nullptr);
            }
            if (chdir(dir.c_str()) != 0) _exit(120);
            int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            int null_fd = open("/dev/null", O_WRONLY);
            dup2(out_fd, 1);
            dup2(null_fd, 2);
            std::vector<char*> argv;
            for (std::string& a : text) argv.push_back(a.data());
            argv.push_back(nullptr);
            exec_program(CAPTURE, argv.data());
            _exit(121);
        }
        return pid;
    }
    static int finish(pid_t pid)
    {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return status;
    }
    // The process number the waiting child wrote to `file`, once it is there whole.
    pid_t wait_for_pid(const std::string& file) const
    {
        for (int k = 0; k < 4000; k++) {
            std::string text = read_file(path(file));
            if (!text.empty() && text.back() == '\n') return pid_t(std::atol(text.c_str()));
            struct timespec t = {0, 5000000};
            nanosleep(&t, nullptr);
        }
        ADD_FAILURE() << "the command never started";
        return 0;
    }
    // Returns once the process `pid` sleeps (blocked in a call), or after a while where the
    // host shows no process states.
    static void wait_until_asleep(pid_t pid)
    {
        const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
        for (int k = 0; k < 400; k++) {
            std::string text = read_file(stat);
            size_t end = text.rfind(") ");
            if (end != std::string::npos && text.compare(end + 2, 1, "S") == 0) return;
            struct timespec t = {0, 5000000};
            nanosleep(&t, nullptr);
        }
    }
#endif
    std::string dir;
};

TEST_F(Capture, StandardOutputGoesIntoTheFileAfterTheLastO)
{
    struct Case {
        std::vector<std::string> args;
        std::string file;  // where the child's output must be
    };
    const std::vector<Case> cases = {
        {{"x.c", "-o", "out.i"}, "out.i"},
        {{"-o", "first.i", "-D", "-o", "second.i", "x.c"}, "second.i"},
        {{"-oattached.i", "x.c"}, "attached.i"},
    };
    for (const Case& c : cases) {
        run_result r = capture(c.args);
        std::string want;
        for (const std::string& a : c.args) want += a + "\n";
        EXPECT_EQ(r.status, 0) << c.file;
        EXPECT_EQ(text_lines(read_file(path(c.file))), want) << c.file;
        EXPECT_EQ(r.out, "") << c.file;
        EXPECT_EQ(r.err, "child error\n") << c.file;
    }
    EXPECT_FALSE(file_exists(path("first.i")));
}

// An earlier file is replaced whole, by a file written beside it that leaves no trace.
TEST_F(Capture, AnEarlierFileIsReplacedWhole)
{
    write_file(path("out.i"), std::string(4096, 'x'));
    run_result r = capture({"-o", "out.i"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(text_lines(read_file(path("out.i"))), "-o\nout.i\n");
    EXPECT_EQ(names(), std::vector<std::string>({"out.i"}));
}

// A device is written as it is, on Windows by its DOS names with any case and suffix; the
// POSIX null device is /dev/null, in the table below.
TEST_F(Capture, ADeviceIsWrittenAsItIs)
{
#ifndef _WIN32
    GTEST_SKIP() << "the DOS device names are Windows names";
#else
    for (const char* device : {"NUL", "nul", "NUL.i"}) {
        run_result r = capture({"-o", device});
        EXPECT_EQ(r.status, 0) << device << ": " << r.err;
        EXPECT_EQ(r.err, "child error\n") << device;
        EXPECT_EQ(names(), std::vector<std::string>()) << device;
    }
#endif
}

// The command is its whole process tree: what it leaves running writes into the output before
// the output is put in place.  (POSIX: the interrupt tests below.)
TEST_F(Capture, WhatTheCommandLeavesRunningIsWaitedFor)
{
#ifndef _WIN32
    GTEST_SKIP() << "the job of the command is a Windows object";
#else
    run_result r = capture({"--late", "later", "-o", "out.i"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(text_lines(read_file(path("out.i"))), "--late\nlater\n-o\nout.i\nlater\n");
#endif
}

// An output that reaches a file the command reads is refused, and the command never runs.
TEST_F(Capture, AnOutputThatIsAnInputIsRefused)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::string output;
        std::string link;  // "sym", "hard" or none: how `output` reaches x.c
    };
    const Case cases[] = {
        {"the same name", "x.c", ""},
        {"another path", "./x.c", ""},
        {"a symbolic link", "alias.i", "sym"},
        {"a hard link", "hard.i", "hard"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        remove_tree(dir);
        fs::create_directories(dir);
        write_file(path("x.c"), "int source;\n");
        std::error_code ec;
        if (c.link == "sym") fs::create_symlink("x.c", path(c.output), ec);
        if (c.link == "hard") fs::create_hard_link(path("x.c"), path(c.output), ec);
        if (ec) {
            // Windows without the right to make symbolic links; the other cases still run.
            std::cout << "case not run here: " << c.what << ": " << ec.message() << "\n";
            continue;
        }
        run_result r = capture({"-E", "x.c", "-o", c.output});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "Input file " + c.output + " would be overwritten\n");
        EXPECT_EQ(read_file(path("x.c")), "int source;\n");
    }
}

// A run that does not succeed leaves no file of its own, and an earlier file as it was.
TEST_F(Capture, AFailedRunLeavesNoFile)
{
    struct Case {
        const char* what;
        std::vector<std::string> command;  // CHILD stands for the child program
        int status;                        // -SIG: vek-capture ends by that signal
    };
    const std::string missing = path("no-such-program");
    const std::vector<Case> cases = {
        {"not found", {missing}, 127},
        {"failing", {CHILD, "--silent", "--status", "1"}, 1},
        {"failing midway", {CHILD, "--status", "3"}, 3},
#ifndef _WIN32
        {"interrupted", {CHILD, "--wait", "pid"}, -SIGTERM},
#endif
    };
    for (const Case& c : cases) {
        for (bool earlier : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (earlier ? ", over an earlier file" : ""));
            remove_tree(dir);
            std::filesystem::create_directories(dir);
            if (earlier) write_file(path("out.i"), "earlier\n");
            std::vector<std::string> args = c.command;
            args.insert(args.end(), {"-o", "out.i"});
#ifndef _WIN32
            if (c.status < 0) {
                pid_t helper = start(args, "/dev/null");
                pid_t child = wait_for_pid("pid");
                kill(helper, -c.status);
                int status = finish(helper);
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == -c.status) << status;
                EXPECT_EQ(kill(child, 0), -1);  // ended with the helper, not left running
                if (child > 0) kill(child, SIGKILL);
                std::remove(path("pid").c_str());
            } else
#endif
            {
                run_result r = run_simple(CAPTURE, args, dir);
                EXPECT_EQ(r.status, c.status);
            }
            EXPECT_EQ(read_file(path("out.i")), earlier ? "earlier\n" : "");
            EXPECT_EQ(names(), earlier ? std::vector<std::string>({"out.i"})
                                       : std::vector<std::string>());
        }
    }
}

#ifndef _WIN32
// Two runs with one output: the output appears only whole, from the run that last finished
// with success, and the run that fails removes nothing of the other's.
TEST_F(Capture, TwoRunsWithOneOutput)
{
    for (int first_status : {0, 1}) {
        SCOPED_TRACE("the first run ends with status " + std::to_string(first_status));
        remove_tree(dir);
        std::filesystem::create_directories(dir);
        const std::vector<std::string> first = {"first", "--hold", "pid", "--status",
                                                std::to_string(first_status), "-o", "out.i"};
        std::vector<std::string> command = {CHILD};
        command.insert(command.end(), first.begin(), first.end());
        pid_t helper = start(command, "/dev/null");
        wait_for_pid("pid");
        EXPECT_FALSE(file_exists(path("out.i")));  // the first run's output is not whole yet

        EXPECT_EQ(capture({"second", "-o", "out.i"}).status, 0);
        EXPECT_EQ(read_file(path("out.i")), "second\n-o\nout.i\n");

        std::remove(path("pid").c_str());  // the first run's command ends now
        int status = finish(helper);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == first_status) << status;
        std::string first_text;
        for (const std::string& a : first) first_text += a + "\n";
        EXPECT_EQ(read_file(path("out.i")), first_status == 0 ? first_text : "second\n-o\nout.i\n");
        EXPECT_EQ(names(), std::vector<std::string>({"out.i"}));
    }
}

// An output that is no regular file is written as it is, also through a link, and a link to
// one of the helper's descriptors (/dev/stdout) writes into that descriptor, after what the
// caller wrote there, whatever file stands behind it.  Such a link is never replaced.
TEST_F(Capture, AnOutputWrittenThrough)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* output;
        const char* link_to;  // what `output` is made a link to; null: a name of the system
        bool in_stdout;       // the command's output lands in the helper's standard output
    };
    const Case cases[] = {
        {"out.i", "/dev/stdout", true},
        {"out.i", "/dev/fd/1", true},
        {"/dev/fd/1", nullptr, true},
        {"out.i", "/dev/null", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.output) + " -> " + (c.link_to ? c.link_to : "itself"));
        remove_tree(dir);
        fs::create_directories(dir);
        if (c.link_to) fs::create_symlink(c.link_to, path(c.output));
        write_file(path("stdout.txt"), "header\n");
        int status = finish(start({CHILD, "-o", c.output}, path("stdout.txt")));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        std::string text = std::string("-o\n") + c.output + "\n";
        EXPECT_EQ(read_file(path("stdout.txt")), "header\n" + (c.in_stdout ? text : ""));
        if (c.link_to) {
            EXPECT_TRUE(fs::is_symlink(path(c.output)));
            EXPECT_EQ(names(), std::vector<std::string>({c.output, "stdout.txt"}));
        } else {
            EXPECT_EQ(names(), std::vector<std::string>({"stdout.txt"}));
        }
    }

    // A link to a descriptor open for reading only is refused, and stays.
    remove_tree(dir);
    fs::create_directories(dir);
    fs::create_symlink("/dev/stdin", path("in.i"));
    run_result r = capture({"-o", "in.i"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vek-capture: cannot write in.i\n");
    EXPECT_TRUE(fs::is_symlink(path("in.i")));
}

// A pipe without a reader as the output: an interrupt ends the wait for one.
TEST_F(Capture, TheWaitForAPipesReaderEndsOnAnInterrupt)
{
    ASSERT_EQ(mkfifo(path("fifo.i").c_str(), 0600), 0);
    pid_t helper = start({CHILD, "-o", "fifo.i"}, "/dev/null");
    wait_until_asleep(helper);
    kill(helper, SIGTERM);
    int status = 0;
    pid_t ended = 0;
    for (int k = 0; k < 2000 && ended == 0; k++) {
        ended = waitpid(helper, &status, WNOHANG);
        struct timespec t = {0, 5000000};
        if (ended == 0) nanosleep(&t, nullptr);
    }
    if (ended == 0) {
        ADD_FAILURE() << "SIGTERM did not end the wait for a reader";
        int reader = open(path("fifo.i").c_str(), O_RDONLY | O_NONBLOCK);
        kill(helper, SIGKILL);
        finish(helper);
        if (reader >= 0) close(reader);
        return;
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

// Started with SIGCHLD ignored, or with the interrupts blocked, vek-capture still learns its
// command's status and still passes an interrupt on; one ignored at start stays ignored, for
// the helper and for its command.
TEST_F(Capture, StartedWithSignalsIgnoredOrBlocked)
{
    int status = finish(start({CHILD, "-o", "out.i"}, "/dev/null", SIGCHLD));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(read_file(path("out.i")), "-o\nout.i\n");

    status = finish(start({"--passes", CHILD}, path("passes.txt"), SIGCHLD));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::string passes = read_file(path("passes.txt"));
    for (const char* m = MODEL_LETTERS; *m; m++)
        EXPECT_NE(passes.find(std::string("model ") + *m + " status 0\n"), std::string::npos)
            << passes;

    pid_t helper = start({CHILD, "--wait", "pid", "-o", "late.i"}, "/dev/null", 0, true);
    pid_t child = wait_for_pid("pid");
    kill(helper, SIGTERM);
    status = finish(helper);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(kill(child, 0), -1);
    EXPECT_FALSE(file_exists(path("late.i")));

#ifndef VEK_TARGET_EMULATOR
    // (qemu-user starts the program it runs with the default action for a signal ignored at
    // its own start.)
    std::remove(path("pid").c_str());
    helper = start({CHILD, "--wait", "pid", "-o", "kept.i"}, "/dev/null", SIGTERM);
    child = wait_for_pid("pid");
    kill(helper, SIGTERM);
    kill(child, SIGTERM);
    struct timespec t = {0, 100000000};
    nanosleep(&t, nullptr);
    EXPECT_EQ(waitpid(helper, &status, WNOHANG), 0);  // both still running
    EXPECT_EQ(kill(child, 0), 0);
    kill(child, SIGKILL);
    status = finish(helper);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGKILL) << status;
    EXPECT_FALSE(file_exists(path("kept.i")));
#endif
}
#endif

// Every model letter of the driver is probed, and a vek that cannot start is told once.
TEST_F(Capture, PassesProbeEveryModelOfTheDriver)
{
    run_result r = run_simple(CAPTURE, {"--passes", CHILD}, dir);
    EXPECT_EQ(r.status, 0);
    size_t lines = 0;
    for (size_t at = 0; (at = r.out.find("model ", at)) != std::string::npos; at++) lines++;
    EXPECT_EQ(lines, MODEL_COUNT) << r.out;
    for (const char* m = MODEL_LETTERS; *m; m++)
        EXPECT_NE(r.out.find(std::string("model ") + *m + " status 0\n"), std::string::npos);

    r = run_simple(CAPTURE, {"--passes", path("nosuchvek")}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Unable to execute " + path("nosuchvek") + "\n");
    EXPECT_EQ(r.out.find("model "), std::string::npos) << r.out;
}

TEST_F(Capture, FailuresOfTheHelper)
{
    run_result r = capture({"x.c"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("usage: vek-capture COMMAND"), std::string::npos) << r.err;
    r = capture({"x.c", "-o"});
    EXPECT_EQ(r.status, 2);
    r = run_simple(CAPTURE, {}, dir);
    EXPECT_EQ(r.status, 2);

    r = capture({"-o", "no-such-folder/out.i"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vek-capture: cannot write no-such-folder/out.i\n");

    r = run_simple(CAPTURE, {path("no-such-program"), "-o", "out.i"}, dir);
    EXPECT_EQ(r.status, 127);
    EXPECT_EQ(r.err, "vek-capture: cannot start " + path("no-such-program") + "\n");
    EXPECT_FALSE(file_exists(path("out.i")));
}

// A pass tree of the tour's pass program under every name, below `prefix`.
void make_passes(const std::string& prefix, const std::string& program)
{
    const std::vector<std::string> names = {"vek-cpp.exe", "vek-cc1.exe", "peepr.exe",
                                            "kalv.exe",    "kalvm.exe",   "brun.exe",
                                            "brunm.exe"};
    std::filesystem::create_directories(prefix + "/bin");
    for (const std::string& name : names)
        std::filesystem::copy_file(program, prefix + "/bin/" + name);
    std::filesystem::create_directories(prefix + "/lib/vek/m09");
    for (const char* rules : {"rules.start", "rules.6809", "rules.end", "rules.lv_2", "rules.foo"})
        write_file(prefix + "/lib/vek/m09/" + rules, std::string(rules) + "\n");
}

TEST_F(Capture, PassesFollowThePrefixAndThePassProgramsOnly)
{
#ifdef VEK_TARGET_EMULATOR
    GTEST_SKIP() << "vek-capture runs under qemu-user here and starts its command through the "
                    "host kernel, which cannot start the driver built for this target";
#endif
    make_passes(path("a"), TOUR_PASS_PATH);
    make_passes(path("b"), TOUR_PASS_PATH);
    auto passes = [&](const std::string& prefix) {
        run_spec spec;
        spec.program = CAPTURE;
        spec.argv = {CAPTURE, "--passes", VEK_PATH};
        spec.cwd = dir;
        spec.set_env = {{"VEK_PREFIX", prefix}};
        run_result r = run_program(spec);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    };
    const std::string a = passes("./a");
    EXPECT_NE(a.find("file ./a/bin/vek-cc1.exe "), std::string::npos) << a;
    EXPECT_NE(a.find("PATH0=./a/lib/vek/m09/"), std::string::npos) << a;

    // Another run's temporaries in the folder make the dry runs pick other names.
    write_file(path("$$00000$"), "held");
    write_file(path("$$00001$"), "held");
    EXPECT_EQ(passes("./a"), a);

    // Every rule file of the rule folder: also those that only -O2 or -Ofoo would name.
    for (const char* rules : {"rules.6809", "rules.lv_2", "rules.foo"})
        EXPECT_NE(a.find(std::string("file ./a/lib/vek/m09/") + rules + " "), std::string::npos)
            << a;
    for (const char* rules : {"rules.lv_2", "rules.foo"}) {
        std::string file = path(std::string("a/lib/vek/m09/") + rules);
        write_file(file, "edited\n");
        EXPECT_NE(passes("./a"), a) << rules;
        write_file(file, std::string(rules) + "\n");
    }

    EXPECT_NE(passes("./b"), a);
    // A pass replaced in place, the same size.
    bytes cc1 = read_bytes(path("a/bin/vek-cc1.exe"));
    cc1.back() ^= 1;
    write_file(path("a/bin/vek-cc1.exe"), cc1);
    const std::string changed = passes("./a");
    EXPECT_NE(changed, a);
    EXPECT_EQ(changed.size(), a.size());
}

}  // namespace
