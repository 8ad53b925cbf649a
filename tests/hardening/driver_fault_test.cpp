// Driver fault tests: passes that are missing, fail, die by a signal or exit 0 without their
// output; a thousand inputs; ten thousand arguments; a -T folder that does not exist.  Each run
// must end with status 1 (or 0 where nothing failed), the right messages, no temporary file
// left behind, and VEKARGZ not set in the driver once it is done.
//
// The driver runs in a child of the test process, through its library, so that its own
// environment can be examined when vek_main returns.  POSIX only (fork, signals, symbolic
// links); on Windows the vek tests cover failing and unstartable passes, statuses of a pass
// ended by an exception and the environment's limit on a hand-over through vek.exe.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "driver.h"
#include "fixtures.h"
#include "vek_tree.h"

namespace {

struct driver_run {
    int status = -1;         // vek_main's result; -1 when the child did not get that far
    bool vekargz_left = false;
    std::string out, err;
};

class DriverFaults : public VekTree {
protected:
    // One run of vek_main in a child process in the working folder, with the environment
    // the tree's runs have plus `env`.
    // With `max_files`, the run may hold that many descriptors at most (ulimit -n).
    driver_run run(const std::vector<std::string>& args,
                   const std::vector<std::pair<std::string, std::string>>& env = {},
                   int max_files = 0)
    {
        std::string out_path = path("vek-out"), err_path = path("vek-err");
        std::fflush(stdout);
        std::fflush(stderr);
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0) _exit(120);
            for (const char* v : {"VEK_PREFIX", "VEK_EXEC_PREFIX", "VEKARGZ", "FAKE_PASS_FAIL",
                                  "FAKE_PASS_NOWRITE", "FAKE_PASS_NOCHECK", "FAKE_PASS_CARRY",
                                  "FAKE_PASS_SLEEP", "FAKE_PASS_PID", "FAKE_PASS_REWRITE",
                                  "FAKE_PASS_REMOVE_FAIL", "FAKE_PASS_PARTIAL"})
                unsetenv(v);
            setenv("PATH", path("path").c_str(), 1);
            setenv("FAKE_PASS_LOG", path("log").c_str(), 1);
            for (const auto& kv : env) setenv(kv.first.c_str(), kv.second.c_str(), 1);
            int out_fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out_fd, 1);
            dup2(err_fd, 2);
            if (max_files > 0) {
                for (int fd = 3; fd < 1024; fd++) close(fd);
                struct rlimit limit = {rlim_t(max_files), rlim_t(max_files)};
                setrlimit(RLIMIT_NOFILE, &limit);
            }
            std::vector<std::string> argv_text = {DRIVER};
            argv_text.insert(argv_text.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (std::string& a : argv_text) argv.push_back(a.data());
            argv.push_back(nullptr);
            int status = vek_main(int(argv_text.size()), argv.data());
            std::fflush(stdout);
            std::fflush(stderr);
            // Status in the low bits, whether VEKARGZ is still set in bit 6.
            _exit((status & 0x3F) | (std::getenv("VEKARGZ") ? 0x40 : 0));
        }
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        driver_run r;
        if (WIFEXITED(wstatus) && WEXITSTATUS(wstatus) < 120) {
            r.status = WEXITSTATUS(wstatus) & 0x3F;
            r.vekargz_left = (WEXITSTATUS(wstatus) & 0x40) != 0;
        }
        r.out = read_file(out_path);
        r.err = read_file(err_path);
        std::filesystem::remove(out_path);
        std::filesystem::remove(err_path);
        return r;
    }

    // The common outcome of a failed run: status 1, nothing temporary left, VEKARGZ gone.
    void expect_clean_failure(const driver_run& r, const std::string& err)
    {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, err);
        EXPECT_FALSE(r.vekargz_left);
        EXPECT_EQ(temps(), std::vector<std::string>());
    }
};

// A source name long enough that every command of its chain travels through VEKARGZ.
const std::string LONG = std::string(110, 'n');

TEST_F(DriverFaults, MissingPass)
{
    for (const std::string& base : {std::string("x"), LONG}) {
        SCOPED_TRACE(base);
        put(base + ".c");
        uninstall(std::string(BIN) + "/kalvm.exe");
        driver_run r = run({"-c", base + ".c"});
        expect_clean_failure(r, "Unable to execute kalvm.exe\n");
        EXPECT_FALSE(exists(base + ".o"));
        install(std::string(BIN) + "/kalvm.exe");
        log();
    }
}

TEST_F(DriverFaults, PassExitsNonZero)
{
    for (const std::string& base : {std::string("x"), LONG}) {
        SCOPED_TRACE(base);
        put(base + ".c");
        driver_run r = run({"-c", base + ".c"}, {{"FAKE_PASS_FAIL", "vek-cc1.exe"}});
        expect_clean_failure(r, "");
        EXPECT_FALSE(exists(base + ".o"));
        // The assembler after the failed compiler never runs.
        std::string lines = log();
        EXPECT_EQ(lines.find("kalvm.exe"), std::string::npos) << lines;
        EXPECT_NE(lines.find("vek-cc1.exe"), std::string::npos) << lines;
    }
}

TEST_F(DriverFaults, PassKilledBySignal)
{
    uninstall(std::string(BIN) + "/vek-cc1.exe");
    std::filesystem::create_symlink(SELF_KILLING_PASS_PATH, path(std::string(BIN) + "/vek-cc1.exe"));
    for (const std::string& base : {std::string("x"), LONG}) {
        SCOPED_TRACE(base);
        put(base + ".c");
        driver_run r = run({"-c", base + ".c"});
        // Its half-written temporary output is removed with the others.
        expect_clean_failure(r, "");
        EXPECT_FALSE(exists(base + ".o"));
        std::string lines = log();
        EXPECT_NE(lines.find("killed"), std::string::npos) << lines;
        EXPECT_EQ(lines.find("kalvm.exe"), std::string::npos) << lines;
    }
}

TEST_F(DriverFaults, PassExitsZeroWithoutOutput)
{
    put("x.c");
    driver_run r = run({"-c", "x.c"},
                       {{"FAKE_PASS_NOWRITE", "vek-cpp.exe"}, {"FAKE_PASS_NOCHECK", "1"}});
    expect_clean_failure(r, "Error unlinking $$00000$\n");
    EXPECT_EQ(get("x.o"), "kalvm.exe output\n");
}

TEST_F(DriverFaults, TempFolderMissing)
{
    put("x.c");
    driver_run r = run({"-T", "nowhere", "-c", "x.c"});
    expect_clean_failure(r, "Cannot create nowhere/$$00000$.lock: No such file or directory\n");
    EXPECT_FALSE(exists("nowhere"));
    EXPECT_FALSE(exists("x.o"));
}

// A claim that fails for another reason than a name that exists stops the run before any pass
// is given the name: here no descriptor is left once the first pass has started.  The number
// that another run holds keeps its lock and its file.
TEST_F(DriverFaults, ClaimThatFailsStopsTheRun)
{
    put("x.c");
    put("$$00001$", "VICTIM\n");
    put("$$00001$.lock", "");
    driver_run r = run({"-c", "x.c"}, {}, 4);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("Cannot create $$0000", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(": Too many open files\n"), std::string::npos) << r.err;
    EXPECT_EQ(get("$$00001$"), "VICTIM\n");
    EXPECT_TRUE(exists("$$00001$.lock"));
    EXPECT_FALSE(exists("x.o"));
    std::vector<std::string> left = temps();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"$$00001$", "$$00001$.lock"}));
    // The compiler never ran: no name was free for its output.
    EXPECT_EQ(log().find("vek-cc1.exe"), std::string::npos);
}

// A folder where every number is held: one round of the numbers, then a clear end.
TEST_F(DriverFaults, EveryNumberHeld)
{
    put("x.c");
    std::filesystem::create_directory(path("held"));
    for (int n = 0; n < 100000; n++) {
        char name[32];
        std::snprintf(name, sizeof name, "held/$$%05d$.lock", n);
        int fd = open(path(name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0) << name;
        close(fd);
    }
    driver_run r = run({"-T", "held", "-c", "x.c"});
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path("held")),
                            std::filesystem::directory_iterator()),
              100000);
    std::filesystem::remove_all(path("held"));
    expect_clean_failure(r, "No free temporary name: held/$$00000$ to held/$$99999$ are all in "
                            "use\n");
    EXPECT_EQ(log(), "");
}

// A thousand sources, every other one with a long name: the long commands are handed over,
// and the short ones after them must not see VEKARGZ.
TEST_F(DriverFaults, ThousandInputs)
{
    std::vector<std::string> args = {"-o", "prog"};
    for (int i = 0; i < 1000; i++) {
        std::string name = (i % 2 ? LONG : std::string("f")) + std::to_string(i) + ".s";
        put(name);
        args.push_back(name);
    }
    driver_run r = run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(r.vekargz_left);
    EXPECT_EQ(temps(), std::vector<std::string>());
    EXPECT_EQ(get("prog"), "brunm.exe output\n");
    std::string lines = log();
    EXPECT_EQ(lines.find("[VEKARGZ="), std::string::npos);
    // 1000 assembler runs and the link over 1000 temporary objects.
    size_t count = 0;
    for (size_t at = lines.find('\n'); at != std::string::npos; at = lines.find('\n', at + 1)) count++;
    EXPECT_EQ(count, 1001u);
    EXPECT_NE(lines.find("$$00999$ -lc\n"), std::string::npos);

    // The same run with the 500th assembler failing: nothing after it runs, nothing is left.
    r = run(args, {{"FAKE_PASS_FAIL", "kalvm.exe"}});
    expect_clean_failure(r, "");
    EXPECT_EQ(log().find("brunm.exe"), std::string::npos);
}

// A command of ten thousand arguments travels through VEKARGZ whole.
TEST_F(DriverFaults, TenThousandArguments)
{
    put("x.c");
    std::vector<std::string> args = {"-E", "x.c"};
    for (int i = 0; i < 10000; i++) args.push_back("-DM" + std::to_string(10000 + i));
    driver_run r = run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(r.vekargz_left);
    std::string lines = log();
    EXPECT_EQ(lines.rfind("vek-cpp.exe @VEKARGZ=x.c ", 0), 0u) << lines.substr(0, 80);
    size_t count = 0;
    for (size_t at = lines.find(" -DM"); at != std::string::npos; at = lines.find(" -DM", at + 1))
        count++;
    EXPECT_EQ(count, 10000u);
    EXPECT_NE(lines.find(" -DM10000 -DM10001 "), std::string::npos);
    EXPECT_NE(lines.find(" -DM19999 "), std::string::npos);
}

#ifdef __linux__
// Beyond what one environment string can hold on this host the pass cannot be started: the
// run fails cleanly and says why, for a pass and for a link of many objects (whose chain's
// temporary file is removed).
TEST_F(DriverFaults, HandOverTooLongForTheEnvironment)
{
    put("x.c");
    std::vector<std::string> args = {"-E", "x.c"};
    for (int i = 0; i < 10000; i++) args.push_back("-DA_RATHER_LONG_MACRO_" + std::to_string(i));
    driver_run r = run(args);
    expect_clean_failure(r, "Unable to execute C:\\tools/bin/vek-cpp.exe: the command is too "
                            "long to hand over through VEKARGZ\n");
    EXPECT_EQ(log(), "");

    args = {"-o", "prog", "x.c"};
    for (int i = 0; i < 17000; i++) args.push_back("obj" + std::to_string(10000 + i) + ".o");
    r = run(args);
    expect_clean_failure(r, "Unable to execute C:\\tools/bin/brunm.exe: the command is too "
                            "long to hand over through VEKARGZ\n");
    EXPECT_EQ(log().find("brunm.exe"), std::string::npos);
    EXPECT_FALSE(exists("prog"));
}

// An argument with a blank cannot be handed over, and one longer than the host takes cannot
// be started directly either: the run ends with its own message, the assembler never starts,
// and the temporary files of the passes before it are gone.
TEST_F(DriverFaults, ArgumentsTooLongToStartWhole)
{
    put("x.c");
    driver_run r = run({"-c", "x.c", "-A", "a b" + std::string(200000, 'x')});
    expect_clean_failure(r, "Unable to execute C:\\tools/bin/kalvm.exe: the command is too long "
                            "to start with its arguments whole\n");
    EXPECT_EQ(log().find("kalvm.exe"), std::string::npos);
    EXPECT_FALSE(exists("x.o"));
}
#endif

}  // namespace
