// The outputs of romweld and segsplit are whole or unchanged: a run that fails midway, or is
// interrupted midway, leaves every output name as it found it (no partial file, an old file
// with its old bytes, no claimed file beside it); a run that succeeds replaces an existing
// file (keeping its permission bits), writes through a symbolic link, and writes a device in
// place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iostream>

#include "image_fixture.h"
#include "run.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

const std::string ROMWELD = ROMWELD_PATH;
const std::string SEGSPLIT = SEGSPLIT_PATH;

#ifdef _WIN32
const std::string DEVICE = "NUL";
#else
const std::string DEVICE = "/dev/null";
#endif

// One image tool: its program and its argument vector over the given output names, with the
// good inputs or with the input that makes it fail midway (romweld: a second executable with
// a bad magic number, after the boot executable is placed; segsplit: an executable that ends
// inside its data, after the text file is written).
struct image_tool {
    const char* name;
    const std::string& program;
    size_t outputs;
    std::vector<std::string> (*args)(const std::vector<std::string>& outs, bool failing);
};

std::vector<std::string> romweld_args(const std::vector<std::string>& outs, bool failing)
{
    return {outs[0], "boot.out", failing ? "bad.out" : "a1.out"};
}

std::vector<std::string> segsplit_args(const std::vector<std::string>& outs, bool failing)
{
    return {failing ? "cut.out" : "a.out", outs[0], outs[1], outs[2]};
}

const image_tool TOOLS[] = {{"romweld", ROMWELD, 1, romweld_args},
                            {"segsplit", SEGSPLIT, 3, segsplit_args}};

// The inputs of both tools, good and failing.
void write_inputs(const scratch& s)
{
    exec_fields f;
    f.total = 0x40;
    write_file(s.path("boot.out"), make_exec(f, pattern(0x30, 1), pattern(0x10, 2),
                                             {{"__seg1_t", 0x4, 0x13}}));
    write_file(s.path("a1.out"), make_exec(f, pattern(0x20, 3), {}));
    bytes bad = make_exec(f, pattern(0x20, 3), {});
    bad[0] = 0xA3;
    write_file(s.path("bad.out"), bad);
    write_file(s.path("a.out"), make_exec(f, pattern(0x500, 4), pattern(0x800, 5)));
    bytes cut = make_exec(f, pattern(0x500, 4), pattern(0x800, 5));
    cut.resize(32 + 0x500 + 0x400);
    write_file(s.path("cut.out"), cut);
}

std::vector<std::string> output_names(const image_tool& t, const std::string& stem)
{
    std::vector<std::string> names;
    for (size_t k = 0; k < t.outputs; k++) names.push_back(stem + std::to_string(k) + ".bin");
    return names;
}

// The outputs of a good run into fresh names, to compare with.
std::vector<bytes> reference_outputs(const image_tool& t)
{
    scratch s;
    write_inputs(s);
    std::vector<std::string> outs = output_names(t, "ref");
    run_result r = run_simple(t.program, t.args(outs, false), s.dir);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<bytes> got;
    for (const auto& o : outs) got.push_back(read_bytes(s.path(o)));
    return got;
}

// Everything under the scratch folder and its folder sub.
std::map<std::string, std::string> state_of(const scratch& s)
{
    std::map<std::string, std::string> state = folder_state(s.dir);
    if (fs::is_directory(s.path("sub")))
        for (const auto& kv : folder_state(s.path("sub"))) state["sub/" + kv.first] = kv.second;
    return state;
}

// How the outputs stand before a failing run: not there, old files, or links to old files in
// another folder.
enum class before_run { NONE, OLD_FILES, LINKS_TO_OLD };

// Fails midway, over each way the outputs may stand: the folders are exactly as before.
TEST(WholeOutputs, FailedRunLeavesEveryOutputAsItWas)
{
    for (const image_tool& t : TOOLS) {
        for (before_run b : {before_run::NONE, before_run::OLD_FILES, before_run::LINKS_TO_OLD}) {
            SCOPED_TRACE(std::string(t.name) + " with outputs " +
                         (b == before_run::NONE        ? "not there"
                          : b == before_run::OLD_FILES ? "old files"
                                                       : "links to old files"));
            scratch s;
            write_inputs(s);
            make_dir(s.path("sub"));
            std::vector<std::string> outs = output_names(t, "out");
            bool linked = false;
            for (const auto& o : outs) {
                if (b == before_run::OLD_FILES) write_file(s.path(o), "old " + o);
                if (b == before_run::LINKS_TO_OLD) {
                    write_file(s.path("sub/" + o), "old " + o);
                    std::error_code ec;
                    fs::create_symlink("sub/" + o, s.path(o), ec);
                    linked = !ec;
                }
            }
            if (b == before_run::LINKS_TO_OLD && !linked) {
                std::cout << "case not run here: no symbolic links\n";
                continue;
            }
            const auto before = state_of(s);
            run_result r = run_simple(t.program, t.args(outs, true), s.dir);
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.err, t.program == ROMWELD
                                 ? "romweld:bad.out: Input file has bad magic number\n"
                                 : "segsplit: Error reading segment from executable\n");
            EXPECT_TRUE(state_of(s) == before) << "an output was left, changed or claimed";
        }
    }
}

// A good run over outputs that exist (with their own permission bits), that are symbolic links
// (to an old file in another folder, to a name not there yet), or that are a device: each
// output holds what a run into a fresh name writes, the links stay links, and no claimed file
// is left in either folder.
TEST(WholeOutputs, GoodRunReplacesFilesAndWritesThroughLinksAndDevices)
{
    enum class output_kind { OLD_FILE, LINK_TO_OLD, DANGLING_LINK, DEVICE };
    const struct {
        const char* what;
        output_kind kind;
    } kinds[] = {{"old file", output_kind::OLD_FILE},
                 {"link to an old file", output_kind::LINK_TO_OLD},
                 {"link to no file yet", output_kind::DANGLING_LINK},
                 {"device", output_kind::DEVICE}};
    for (const image_tool& t : TOOLS) {
        const std::vector<bytes> want = reference_outputs(t);
        for (const auto& k : kinds) {
            SCOPED_TRACE(std::string(t.name) + ", first output a " + k.what);
            scratch s;
            write_inputs(s);
            make_dir(s.path("sub"));
            std::vector<std::string> outs = output_names(t, "out");
            const std::string first = outs[0];
            // Where the first output's bytes land, when they land in a file.
            std::string lands = first;
            std::error_code ec;
            switch (k.kind) {
            case output_kind::OLD_FILE:
                write_file(s.path(first), "old bytes");
                break;
            case output_kind::LINK_TO_OLD:
                write_file(s.path("sub/old.bin"), "old bytes");
                fs::create_symlink("sub/old.bin", s.path(first), ec);
                lands = "sub/old.bin";
                break;
            case output_kind::DANGLING_LINK:
                fs::create_symlink("sub/new.bin", s.path(first), ec);
                lands = "sub/new.bin";
                break;
            case output_kind::DEVICE:
                outs[0] = DEVICE;
                lands = "";
                break;
            }
            if (ec) {
                std::cout << "case not run here: " << k.what << ": " << ec.message() << "\n";
                continue;
            }
#ifndef _WIN32
            if (k.kind == output_kind::OLD_FILE || k.kind == output_kind::LINK_TO_OLD)
                chmod(s.path(lands).c_str(), 0604);
#endif
            run_result r = run_simple(t.program, t.args(outs, false), s.dir);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
            if (!lands.empty()) {
                EXPECT_EQ(hex_of(read_bytes(s.path(lands))), hex_of(want[0]));
            }
            for (size_t i = 1; i < outs.size(); i++)
                EXPECT_EQ(hex_of(read_bytes(s.path(outs[i]))), hex_of(want[i])) << outs[i];
            if (k.kind == output_kind::LINK_TO_OLD || k.kind == output_kind::DANGLING_LINK) {
                EXPECT_TRUE(fs::is_symlink(s.path(first)));
            }
#ifndef _WIN32
            if (k.kind == output_kind::OLD_FILE || k.kind == output_kind::LINK_TO_OLD) {
                struct stat st;
                ASSERT_EQ(stat(s.path(lands).c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 0777, 0604u);
            }
#endif
            // Nothing but the inputs, the outputs and what they lead to.
            std::vector<std::string> names = {"a.out", "a1.out", "bad.out", "boot.out",
                                              "cut.out", "sub"};
            for (const auto& o : outs)
                if (o != DEVICE) names.push_back(o);
            std::sort(names.begin(), names.end());
            EXPECT_EQ(names_in(s), names);
            std::vector<std::string> in_sub;
            for (const auto& e : fs::directory_iterator(s.path("sub")))
                in_sub.push_back("sub/" + e.path().filename().string());
            EXPECT_EQ(in_sub, lands.rfind("sub/", 0) == 0 ? std::vector<std::string>{lands}
                                                         : std::vector<std::string>{});
        }
    }
}

#ifndef _WIN32
// Waits up to ten seconds for `ready`; false when it never came or the program has ended.
template <class F>
bool wait_until(pid_t pid, F ready)
{
    for (int k = 0; k < 2000; k++) {
        if (ready()) return true;
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) return false;
        struct timespec t = {0, 5000000};
        nanosleep(&t, nullptr);
    }
    return false;
}

// Starts `program` over `args` in `dir`, its reports to the null device.
pid_t start(const std::string& program, const std::vector<std::string>& args,
            const std::string& dir)
{
    std::vector<std::string> text = {program};
    text.insert(text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : text) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        if (chdir(dir.c_str()) != 0) _exit(120);
        exec_program(program, argv.data());
        _exit(121);
    }
    return pid;
}
#endif

// Interrupted midway, while it waits on a pipe that the test holds open: romweld after the
// boot executable is placed, on the second executable; segsplit after the text file is
// written, inside the data it writes into a pipe that is full.  The tool ends by the signal
// and every output name is as it was.
TEST(WholeOutputs, InterruptedRunLeavesEveryOutputAsItWas)
{
#ifdef _WIN32
    GTEST_SKIP() << "no named pipes that a test holds open here, and wine delivers no console "
                    "control event to a single program";
#else
    for (const image_tool& t : TOOLS) {
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(t.name) + " on signal " + std::to_string(sig));
            scratch s;
            write_inputs(s);
            std::vector<std::string> outs = output_names(t, "out");
            for (const auto& o : outs) write_file(s.path(o), "old " + o);
            // romweld reads the pipe as its second executable; segsplit writes its data
            // file into it, 128 KiB, more than a pipe holds.
            const std::string pipe_name = s.path("pipe");
            ASSERT_EQ(mkfifo(pipe_name.c_str(), 0600), 0);
            std::vector<std::string> args;
            int held = -1;
            if (t.program == ROMWELD) {
                args = {outs[0], "boot.out", "pipe"};
            } else {
                write_file(s.path("big.out"),
                           make_exec(exec_fields(), pattern(0x100, 6), pattern(0x20000, 7)));
                args = {"big.out", outs[0], "pipe", outs[2]};
                held = open(pipe_name.c_str(), O_RDONLY | O_NONBLOCK);
                ASSERT_GE(held, 0);
            }
            const auto before = state_of(s);
            pid_t pid = start(t.program, args, s.dir);
            ASSERT_GT(pid, 0);
            bool midway = wait_until(pid, [&] {
                if (t.program == ROMWELD) {
                    // The other end opens once romweld has opened the pipe to read it.
                    held = open(pipe_name.c_str(), O_WRONLY | O_NONBLOCK);
                    return held >= 0;
                }
                int queued = 0;
                return ioctl(held, FIONREAD, &queued) == 0 && queued > 0;
            });
            EXPECT_TRUE(midway) << "the tool never reached the pipe";
            // Midway, the claimed output is there beside the old ones.
            EXPECT_GT(names_in(s).size(), before.size());
            kill(pid, sig);
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            if (held >= 0) close(held);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
            EXPECT_TRUE(state_of(s) == before) << "an output was left, changed or claimed";
        }
    }
#endif
}

}  // namespace
