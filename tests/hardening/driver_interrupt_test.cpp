// The driver under a build system: runs side by side in one folder (also with passes that
// remove their output name and write it anew, or remove it and fail), interrupts sent to the
// driver alone and to its process group, passes that are wrapper scripts around the real
// program (interrupted, leaving it in the background, stopped and continued), an echo into a
// closed pipe, and drivers started with SIGCHLD ignored or with the interrupts blocked.  Each is
// the built vek in a process of its own, in the installation tree of the driver tests, with
// the recording pass told to sleep where a test needs a pass still running.  POSIX only.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "fixtures.h"
#include "vek_tree.h"

namespace {

struct start_options {
    std::vector<std::pair<std::string, std::string>> env;
    bool own_group = false;      // the driver leads a process group of its own
    bool ignore_sigchld = false;
    bool ignore_sigpipe = false;
    std::vector<int> blocked;    // signals blocked when the driver starts
    int err_fd = -1;             // standard error goes here instead of the file err.TAG
    std::string tag = "0";       // names its stdout/stderr files
};

class DriverUnderBuilds : public VekTree {
protected:
    // Starts vek with `args` in the working folder; returns its process number.
    pid_t start(const std::vector<std::string>& args, const start_options& o = {})
    {
        std::string out = path("out." + o.tag), err = path("err." + o.tag);
        std::vector<std::string> argv_text = {DRIVER};
        argv_text.insert(argv_text.end(), args.begin(), args.end());
        std::string program = path(DRIVER);
        std::fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            if (o.own_group) setpgid(0, 0);
            if (o.ignore_sigchld) signal(SIGCHLD, SIG_IGN);
            if (o.ignore_sigpipe) signal(SIGPIPE, SIG_IGN);
            sigset_t block;
            sigemptyset(&block);
            for (int sig : o.blocked) sigaddset(&block, sig);
            sigprocmask(SIG_BLOCK, &block, nullptr);
            struct rlimit no_core = {0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            if (chdir(dir.c_str()) != 0) _exit(120);
            for (const char* v : {"VEK_PREFIX", "VEK_EXEC_PREFIX", "VEKARGZ", "FAKE_PASS_FAIL",
                                  "FAKE_PASS_NOWRITE", "FAKE_PASS_NOCHECK", "FAKE_PASS_CARRY",
                                  "FAKE_PASS_SLEEP", "FAKE_PASS_PID", "FAKE_PASS_WAIT", "FAKE_PASS_LOG",
                                  "FAKE_PASS_REWRITE", "FAKE_PASS_REMOVE_FAIL", "FAKE_PASS_PARTIAL"})
                unsetenv(v);
            setenv("PATH", path("path").c_str(), 1);
            for (const auto& kv : o.env) setenv(kv.first.c_str(), kv.second.c_str(), 1);
            int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err_fd = o.err_fd >= 0 ? o.err_fd
                                       : open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out_fd, 1);
            dup2(err_fd, 2);
            std::vector<char*> argv;
            for (std::string& a : argv_text) argv.push_back(a.data());
            argv.push_back(nullptr);
            exec_program(program, argv.data());
            _exit(121);
        }
        if (o.own_group) setpgid(pid, pid);
        return pid;
    }

    // Waits for `pid`; the raw wait status.
    int finish(pid_t pid)
    {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return status;
    }

    // The same, for a run that ends within ten seconds where the driver works: one that does
    // not is killed, and the test fails instead of waiting for ever.
    int finish_soon(pid_t pid)
    {
        int status = 0;
        for (int k = 0; k < 1000; k++) {
            pid_t got = waitpid(pid, &status, WNOHANG);
            if (got == pid || (got < 0 && errno != EINTR)) return status;
            struct timespec t = {0, 10000000};
            nanosleep(&t, nullptr);
        }
        ADD_FAILURE() << "vek did not end";
        kill(pid, SIGKILL);
        return finish(pid);
    }

    // The process number a sleeping pass wrote to `file`, once it is there whole.
    pid_t wait_for_pid(const std::string& file)
    {
        for (int k = 0; k < 4000; k++) {
            std::string text = get(file);
            if (!text.empty() && text.back() == '\n') return pid_t(std::atol(text.c_str()));
            struct timespec t = {0, 5000000};
            nanosleep(&t, nullptr);
        }
        ADD_FAILURE() << "the pass never started";
        return 0;
    }

    // Makes the compiler a shell script that runs the real program, the recording pass as
    // C:\tools/bin/real-cc1, without exec: `body` is the script's text after the line that
    // names the real program's folder as $bin.
    void wrap_compiler(const std::string& body)
    {
        if (!exists(std::string(BIN) + "/real-cc1")) install(std::string(BIN) + "/real-cc1");
        std::string cc1 = std::string(BIN) + "/vek-cc1.exe";
        uninstall(cc1);
        put(cc1, "#!/bin/sh\nbin=${0%/*}\n" + body);
        chmod(path(cc1).c_str(), 0755);
    }
};

// What the wrapped compiler writes after the preprocessor's line, with FAKE_PASS_CARRY.
const char* const REAL_CC1 = "C:\\tools/bin/real-cc1 output\n";

// Is process `pid` stopped?  Polls a short while: a stop signal takes effect on its own time.
bool stops(pid_t pid)
{
#ifdef __linux__
    for (int k = 0; k < 2000; k++) {
        std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
        size_t end = stat.rfind(')');
        if (end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'T') return true;
        struct timespec t = {0, 1000000};
        nanosleep(&t, nullptr);
    }
    return false;
#else
    (void)pid;
    return true;
#endif
}

// Eight compilations at once, ten times over: every object holds its own source's chain,
// every run succeeds silently, no temporary file is left.
TEST_F(DriverUnderBuilds, EightRunsAtOnceInOneFolder)
{
    const int RUNS = 8;
    for (int i = 0; i < RUNS; i++) put("s" + std::to_string(i) + ".c", "source " + std::to_string(i) + "\n");
    start_options o;
    o.env = {{"FAKE_PASS_CARRY", "1"}, {"FAKE_PASS_SLEEP", "2"}};
    for (int round = 0; round < 10; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<pid_t> pids;
        for (int i = 0; i < RUNS; i++) {
            o.tag = std::to_string(i);
            pids.push_back(start({"-c", "s" + o.tag + ".c"}, o));
        }
        for (int i = 0; i < RUNS; i++) {
            std::string n = std::to_string(i);
            int status = finish(pids[i]);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run " << n;
            EXPECT_EQ(get("err." + n), "");
            EXPECT_EQ(get("s" + n + ".o"),
                      "source " + n + "\nvek-cpp.exe output\nvek-cc1.exe output\nkalvm.exe output\n");
            std::remove(path("s" + n + ".o").c_str());
        }
        EXPECT_EQ(temps(), std::vector<std::string>());
    }
}

// Sixteen links at once, five rounds, with one pass of every run handling its output name
// as real assemblers and linkers do: removing it and writing it anew, or (every fourth run)
// removing it and failing.  While a run's temporary name is gone no other run takes it: every
// program holds its own source's chain, a failed run exits 1 and leaves no program, no run
// succeeds with another's code, no temporary file is left.
TEST_F(DriverUnderBuilds, RunsAtOnceWithPassesThatRemoveTheirOutput)
{
    const int RUNS = 16;
    for (int i = 0; i < RUNS; i++) put("s" + std::to_string(i) + ".c", "source " + std::to_string(i) + "\n");
    const std::string chain =
        "vek-cpp.exe output\nvek-cc1.exe output\nkalvm.exe output\nbrunm.exe output\n";
    for (const char* pass :
         {"kalvm.exe", "vek-cpp.exe", "vek-cc1.exe", "kalvm.exe", "vek-cc1.exe"}) {
        SCOPED_TRACE(std::string("removed by ") + pass);
        std::vector<pid_t> pids;
        for (int i = 0; i < RUNS; i++) {
            start_options o;
            o.tag = std::to_string(i);
            o.env = {{"FAKE_PASS_CARRY", "1"},
                     {"FAKE_PASS_SLEEP", "30"},
                     {i % 4 == 3 ? "FAKE_PASS_REMOVE_FAIL" : "FAKE_PASS_REWRITE", pass}};
            pids.push_back(start({"-o", "p" + o.tag, "s" + o.tag + ".c"}, o));
        }
        for (int i = 0; i < RUNS; i++) {
            std::string n = std::to_string(i);
            int status = finish(pids[i]);
            if (i % 4 == 3) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "run " << n;
                EXPECT_FALSE(exists("p" + n)) << "run " << n;
            } else {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run " << n;
                EXPECT_EQ(get("err." + n), "");
                EXPECT_EQ(get("p" + n), "source " + n + "\n" + chain) << "run " << n;
            }
            std::remove(path("p" + n).c_str());
        }
        EXPECT_EQ(temps(), std::vector<std::string>());
    }
}

// Each interrupt, to the driver alone and to its whole group: the pass ends, the claimed
// temporary files go, and the driver dies by the same signal.
TEST_F(DriverUnderBuilds, InterruptsEndThePassAndRemoveTheTemporaries)
{
    put("x.c");
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        for (bool group : {false, true}) {
            SCOPED_TRACE(std::string(strsignal(sig)) + (group ? " to the group" : " to vek"));
            std::remove(path("pid").c_str());
            start_options o;
            o.own_group = true;
            // The compiler sleeps: the preprocessor's output is claimed and written by then.
            o.env = {{"FAKE_PASS_SLEEP", "20000"}, {"FAKE_PASS_PID", path("pid")}};
            pid_t vek_pid = start({"-c", "x.c"}, o);
            pid_t pass_pid = wait_for_pid("pid");
            kill(group ? -vek_pid : vek_pid, sig);
            int status = finish(vek_pid);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
            ASSERT_GT(pass_pid, 0);
            EXPECT_EQ(kill(pass_pid, 0), -1);  // gone, not running on as an orphan
            EXPECT_EQ(temps(), std::vector<std::string>());
            EXPECT_FALSE(exists("x.o"));
        }
    }
}

// An interrupt while the assembler runs: an object it began to write is gone, whether one was
// there before or not, so that the next build compiles again; an object there before the run
// that it has not written stays whole.
TEST_F(DriverUnderBuilds, InterruptDuringTheAssemblerRemovesTheObjectItBegan)
{
    put("x.s");
    // The assembler: a script that writes part of the object, or nothing, and then runs the
    // real one, which tells its process number and waits for a file that never comes.
    std::string kalvm = std::string(BIN) + "/kalvm.exe";
    install(std::string(BIN) + "/real-kalvm");
    uninstall(kalvm);
    put(kalvm, "#!/bin/sh\nout=\nprev=\nfor a; do [ \"$prev\" != -o ] || out=$a; prev=$a; done\n"
               "[ -z \"$PART\" ] || printf 'part\\n' >\"$out\"\n"
               "FAKE_PASS_PID='" + path("pid") + "' FAKE_PASS_WAIT='" + path("never") +
               "' exec \"${0%/*}/real-kalvm\" \"$@\"\n");
    chmod(path(kalvm).c_str(), 0755);
    struct {
        const char* part;  // what the assembler writes before the interrupt
        const char* old;   // the object before the run
        const char* after;  // the object after it, null when there must be none
    } cases[] = {{"", nullptr, nullptr},
                 {"1", nullptr, nullptr},
                 {"", "old\n", "old\n"},
                 {"1", "old\n", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(*c.part ? "written in part" : "not written") +
                     (c.old ? ", over an old object" : ""));
        std::remove(path("pid").c_str());
        std::remove(path("x.o").c_str());
        if (c.old) put("x.o", c.old);
        start_options o;
        o.env = {{"PART", c.part}};
        pid_t vek_pid = start({"-c", "x.s"}, o);
        pid_t pass_pid = wait_for_pid("pid");
        ASSERT_GT(pass_pid, 0);
        kill(vek_pid, SIGTERM);
        int status = finish_soon(vek_pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        EXPECT_EQ(kill(pass_pid, 0), -1);
        if (c.after)
            EXPECT_EQ(get("x.o"), c.after);
        else
            EXPECT_FALSE(exists("x.o"));
        EXPECT_EQ(temps(), std::vector<std::string>());
    }
}

// An interrupt to vek alone while the compiler is a wrapper script whose real program runs
// under it (also with both ignoring the interrupt, which the grace and SIGKILL then end): no
// process of the pass is left once vek has ended, no temporary is left, and the next run in
// the folder makes an object of its own.
TEST_F(DriverUnderBuilds, InterruptReachesThePassWholeTree)
{
    put("a.c", "a\n");
    put("b.c", "b\n");
    struct {
        int sig;
        const char* first;  // the wrapper's first line
    } cases[] = {{SIGTERM, ""}, {SIGINT, ""}, {SIGTERM, "trap '' TERM\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.sig)) + (*c.first ? ", ignored" : ""));
        std::remove(path("pid").c_str());
        // The real compiler tells its process number and waits for a file that never comes.
        wrap_compiler(std::string(c.first) + "FAKE_PASS_PID='" + path("pid") +
                      "' FAKE_PASS_WAIT='" + path("never") + "' \"$bin/real-cc1\" \"$@\"\n" +
                      "exit $?\n");
        start_options o;
        o.env = {{"FAKE_PASS_CARRY", "1"}};
        pid_t vek_pid = start({"-c", "a.c"}, o);
        pid_t real_pid = wait_for_pid("pid");
        ASSERT_GT(real_pid, 0);
        kill(vek_pid, c.sig);
        int status = finish_soon(vek_pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << status;
        EXPECT_EQ(kill(real_pid, 0), -1);  // ended before vek did
        EXPECT_EQ(temps(), std::vector<std::string>());
        EXPECT_FALSE(exists("a.o"));

        wrap_compiler("\"$bin/real-cc1\" \"$@\"\nexit $?\n");
        status = finish_soon(start({"-c", "b.c"}, o));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(get("b.o"), std::string("b\nvek-cpp.exe output\n") + REAL_CC1 +
                                  "kalvm.exe output\n");
        std::remove(path("b.o").c_str());
        if (kill(real_pid, 0) == 0) kill(real_pid, SIGKILL);
    }
}

// A wrapper that starts the real compiler in the background and ends first: the assembler
// starts once the real compiler has ended, and the object is whole.  A wait of more than a
// second is said once.
TEST_F(DriverUnderBuilds, PassLeftRunningInTheBackgroundIsWaitedFor)
{
    put("a.c", "a\n");
    const std::string WAIT_NOTICE =
        "warning: C:\\tools/bin/vek-cc1.exe left processes running; waiting for them to end.\n";
    struct {
        const char* sleep_ms;
        const char* err;
    } cases[] = {{"300", ""}, {"3000", WAIT_NOTICE.c_str()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sleep_ms);
        wrap_compiler(std::string("FAKE_PASS_SLEEP=") + c.sleep_ms +
                      " \"$bin/real-cc1\" \"$@\" &\nexit 0\n");
        start_options o;
        o.env = {{"FAKE_PASS_CARRY", "1"}};
        int status = finish_soon(start({"-c", "a.c"}, o));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        // A short wait is said only where starting a program takes long (an emulator).
        const std::string err = get("err.0");
        if (*c.err)
            EXPECT_EQ(err, c.err);
        else
            EXPECT_TRUE(err.empty() || err == WAIT_NOTICE) << err;
        EXPECT_EQ(get("a.o"),
                  std::string("a\nvek-cpp.exe output\n") + REAL_CC1 + "kalvm.exe output\n");
        EXPECT_EQ(temps(), std::vector<std::string>());
    }
}

// Ctrl-Z: SIGTSTP to vek stops the real compiler under the wrapper as well as vek; SIGCONT to
// vek resumes both, and the run ends with the right object.
TEST_F(DriverUnderBuilds, StopAndContinueReachThePass)
{
    put("a.c", "a\n");
    wrap_compiler("FAKE_PASS_PID='" + path("pid") + "' FAKE_PASS_WAIT='" + path("go") +
                  "' \"$bin/real-cc1\" \"$@\"\nexit $?\n");
    start_options o;
    o.own_group = true;
    o.env = {{"FAKE_PASS_CARRY", "1"}};
    pid_t vek_pid = start({"-c", "a.c"}, o);
    pid_t real_pid = wait_for_pid("pid");
    ASSERT_GT(real_pid, 0);
    kill(vek_pid, SIGTSTP);
    int status = 0;
    while (waitpid(vek_pid, &status, WUNTRACED) < 0 && errno == EINTR) {
    }
    EXPECT_TRUE(WIFSTOPPED(status)) << status;
    EXPECT_TRUE(stops(real_pid));
    put("go", "");
    kill(vek_pid, SIGCONT);
    status = finish_soon(vek_pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(get("a.o"), std::string("a\nvek-cpp.exe output\n") + REAL_CC1 + "kalvm.exe output\n");
    EXPECT_EQ(temps(), std::vector<std::string>());
}

// An echo into a pipe that its reader has closed: the driver dies by SIGPIPE, as a pipeline
// expects, and leaves no temporary file.  With SIGPIPE ignored at start the failed echo stops
// nothing: the passes decide the status.
TEST_F(DriverUnderBuilds, EchoIntoAClosedPipe)
{
    put("a.c");
    put("b.c");
    for (bool ignored : {false, true}) {
        SCOPED_TRACE(ignored ? "SIGPIPE ignored" : "SIGPIPE by default");
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        start_options o;
        o.env = {{"FAKE_PASS_SLEEP", "20"}};
        o.err_fd = fds[1];
        o.ignore_sigpipe = ignored;
        pid_t vek_pid = start({"-vv", "-Md", "-O", "-o", "prog", "a.c", "b.c"}, o);
        close(fds[1]);
        // The reader goes away once the second pass is echoed: a temporary file is written.
        std::string seen;
        char buf[256];
        ssize_t got;
        while (seen.find("vek-cc1.exe") == std::string::npos &&
               (got = read(fds[0], buf, sizeof buf)) > 0)
            seen.append(buf, size_t(got));
        close(fds[0]);
        int status = finish(vek_pid);
        if (ignored) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            EXPECT_EQ(get("prog"), "brun.exe output\n");
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
            EXPECT_FALSE(exists("prog"));
        }
        EXPECT_EQ(temps(), std::vector<std::string>());
        std::remove(path("prog").c_str());
    }
}

// A parent that blocks the interrupts before it starts the driver: they are unblocked, for the
// driver and for its passes, so an interrupt still ends the pass and the run and leaves no
// temporary file.
TEST_F(DriverUnderBuilds, InterruptsBlockedAtStart)
{
    put("x.c");
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(sig));
        std::remove(path("pid").c_str());
        start_options o;
        o.blocked = {SIGINT, SIGTERM};
        o.env = {{"FAKE_PASS_SLEEP", "20000"}, {"FAKE_PASS_PID", path("pid")}};
        pid_t vek_pid = start({"-c", "x.c"}, o);
        pid_t pass_pid = wait_for_pid("pid");
        ASSERT_GT(pass_pid, 0);
#ifdef __linux__
        // The pass runs with neither blocked.
        std::string state = read_file("/proc/" + std::to_string(pass_pid) + "/status");
        size_t at = state.find("SigBlk:");
        ASSERT_NE(at, std::string::npos);
        unsigned long long mask = std::strtoull(state.c_str() + at + 7, nullptr, 16);
        EXPECT_EQ(mask & ((1ull << (SIGINT - 1)) | (1ull << (SIGTERM - 1))), 0u) << state;
#endif
        kill(vek_pid, sig);
        int status = finish(vek_pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_EQ(kill(pass_pid, 0), -1);
        EXPECT_EQ(temps(), std::vector<std::string>());
        EXPECT_FALSE(exists("x.o"));
    }
}

// Started with SIGCHLD ignored, the driver still learns its passes' statuses.
TEST_F(DriverUnderBuilds, SigchldIgnoredAtStart)
{
    put("x.c");
    start_options o;
    o.ignore_sigchld = true;
    int status = finish(start({"-c", "x.c"}, o));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(get("err.0"), "");
    EXPECT_EQ(get("x.o"), "kalvm.exe output\n");
    EXPECT_EQ(temps(), std::vector<std::string>());
}

}  // namespace
