/*
 * Builds a throwaway installation around each test and runs the driver inside it. SetUp makes the
 * folders first, and on Windows the table of real roots, because path() needs them before the
 * driver and the passes can be put in place. From then on the helpers take names as the texts
 * spell them and send them through path(), while at_prefix() makes the same substitution inside
 * expected output. vek() gathers program, arguments and environment into one run_spec for
 * run_program, and what the passes record lands in a log that log() reads and empties.
 */
#include "vek_tree.h"

#include <algorithm>
#include <filesystem>

#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#endif

#include "driver_names.h"
#include "fixtures.h"

namespace fs = std::filesystem;

const char* const DRIVER = "C:\\tools\\BIN\\vek.exe";
const char* const BIN = "C:\\tools/bin";

namespace {

#ifdef _WIN32
// The installation folders of the texts and the real folders of the current tree.
std::vector<std::pair<std::string, std::string>> real_roots;

// The built programs by their Windows names (the build names them by host paths, which
// resolve against the current drive).
std::string built(const char* path)
{
    return fs::absolute(path).make_preferred().string();
}

// A fresh folder at the top of the temporary files' drive whose name is as long as C:\tools.
std::string make_short_root()
{
    std::string drive = fs::temp_directory_path().root_name().string();
    // Process id and tick count spread the starting points of test processes running side by side.
    // The mask wraps the count, so the loop tries each of the 65536 names once: from fffe it goes
    // on to ffff, 0000, 0001.
    unsigned start = unsigned(GetCurrentProcessId()) * 40503u + unsigned(GetTickCount());
    for (unsigned k = 0; k < 0x10000; k++) {
        char name[32];
        std::snprintf(name, sizeof name, "%s\\v%04x", drive.c_str(), (start + k) & 0xFFFFu);
        // Creating the folder is also the claim on its name: if it already exists the next number
        // is tried, and any other error ends the search.
        if (CreateDirectoryA(name, nullptr)) return name;
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    ADD_FAILURE() << "no folder for the installation on " << drive;
    return drive + "\\vek-tree";
}

void copy_program(const std::string& from, const std::string& to)
{
    fs::create_directories(fs::path(to).parent_path());
    if (!CopyFileA(from.c_str(), to.c_str(), FALSE))
        ADD_FAILURE() << "cannot copy " << from << " to " << to;
}
#endif

}  // namespace

std::string at_prefix(const std::string& text)
{
#ifdef _WIN32
    std::string out = text;
    // The search resumes behind the inserted text, so a replacement is not scanned again. With
    // root C:\v1a2b, "C:\tools/lib/" becomes "C:\v1a2b/lib/".
    for (const auto& r : real_roots)
        for (size_t at = out.find(r.first); at != std::string::npos;
             at = out.find(r.first, at + r.second.size()))
            out.replace(at, r.first.size(), r.second);
    return out;
#else
    return text;
#endif
}

void VekTree::SetUp()
{
    dir = make_temp_dir("vek");
#ifdef _WIN32
    root = make_short_root();
    real_roots = {{"C:\\tools", root}, {"D:\\x", dir + "\\x"}};
    copy_program(built(VEK_PATH), path(DRIVER));
#else
    root = path("C:\\tools");
    // A backslash is an ordinary character here, so the whole driver path is one file name
    // directly in dir and needs no parent folder.
    fs::create_symlink(VEK_PATH, path(DRIVER));
#endif
    fs::create_directories(path(BIN));
    fs::create_directories(path("path"));
    for (const char* pass : PASS_PROGRAMS) install(std::string(BIN) + "/" + pass);
    // A bare-name start must never reach a real compiler.  Windows seeks a bare name with
    // .exe added.
#ifdef _WIN32
    install("path/gcc.exe");
#else
    install("path/gcc");
#endif
}

void VekTree::TearDown()
{
    remove_tree(dir);
#ifdef _WIN32
    remove_tree(root);
    real_roots.clear();
#endif
}

std::string VekTree::path(const std::string& rel) const
{
#ifdef _WIN32
    for (const auto& r : real_roots)
        if (rel.compare(0, r.first.size(), r.first) == 0)
            return r.second + rel.substr(r.first.size());
    return dir + "\\" + rel;
#else
    return dir + "/" + rel;
#endif
}

void VekTree::install(const std::string& rel, const char* program)
{
    fs::path p = path(rel);
    fs::create_directories(p.parent_path());
#ifdef _WIN32
    copy_program(built(program), p.string());
#else
    // Throws if the name is already there, so a pass has to be uninstalled before another takes
    // its place.
    fs::create_symlink(program, p);
#endif
}

void VekTree::uninstall(const std::string& rel)
{
    fs::remove(path(rel));
}

run_result VekTree::vek(const std::vector<std::string>& args,
                        const std::vector<std::pair<std::string, std::string>>& env,
                        const std::string& argv0)
{
    run_spec spec;
#ifdef _WIN32
    // The driver finds its path itself: argument 0 is the bare name a command prompt gives.
    spec.program = path(argv0);
    if (!file_exists(spec.program)) copy_program(built(VEK_PATH), spec.program);
    spec.argv.push_back("vek");
#else
    spec.program = path(DRIVER);
    spec.argv.push_back(argv0);
    // The wrapper's own words replace the argument list begun above. The "./" matters because the
    // driver's name holds no slash, and a bare name would be sought on PATH.
    if (!wrapper.empty()) {
        spec.program = wrapper[0];
        spec.argv = wrapper;
        spec.argv.push_back("./" + argv0);
    }
#endif
    spec.argv.insert(spec.argv.end(), args.begin(), args.end());
    spec.cwd = dir;
    spec.unset_env = {"VEK_PREFIX", "VEK_EXEC_PREFIX", "VEKARGZ", "FAKE_PASS_FAIL",
                      "FAKE_PASS_STATUS", "FAKE_PASS_NOWRITE", "FAKE_PASS_NOCHECK",
                      "FAKE_PASS_CARRY", "FAKE_PASS_SLEEP", "FAKE_PASS_PID",
                      "FAKE_PASS_WAIT", "FAKE_PASS_REWRITE", "FAKE_PASS_REMOVE_FAIL", "FAKE_PASS_PARTIAL", "FAKE_SPAWN",
                      "FAKE_SPAWN_SLEEP", "FAKE_SPAWN_PID", "FAKE_SPAWN_WAIT"};
    spec.set_env = {{"PATH", path("path")}, {"FAKE_PASS_LOG", path("log")}};
    for (const auto& kv : env) {
        // A variable the test sets is taken off the unset list, so no name from env stands in both
        // lists.
        spec.unset_env.erase(std::remove(spec.unset_env.begin(), spec.unset_env.end(), kv.first),
                             spec.unset_env.end());
        spec.set_env.push_back(kv);
    }
    return run_program(spec);
}

std::string VekTree::log()
{
    std::string s = read_file(path("log"));
    // Removing the file is what limits the next call to newer lines; an absent log is no error
    // here.
    fs::remove(path("log"));
    return s;
}

bool VekTree::exists(const std::string& rel) const
{
    return file_exists(path(rel));
}

void VekTree::put(const std::string& rel, const std::string& text)
{
    write_file(path(rel), text);
}

std::string VekTree::get(const std::string& rel) const
{
    return read_file(path(rel));
}

std::vector<std::string> VekTree::temps() const
{
    std::vector<std::string> out;
    // Subfolders are searched too, but only the last part of a name is kept: tmp/$$00000$ gives
    // $$00000$. Folders, links and .lock names count as well. The order is unspecified, so sort
    // before comparing several names.
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (name.find("$$") != std::string::npos) out.push_back(name);
    }
    return out;
}
