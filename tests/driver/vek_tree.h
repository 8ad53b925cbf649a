// A temporary installation of the driver for end-to-end tests.
//
// On POSIX a working folder holds a file named literally C:\tools\BIN\vek.exe (a link to the
// built driver), a folder C:\tools with bin/ inside where the recording pass program is installed
// under every pass name, and a folder of fakes that stands alone on PATH.  The driver is
// started from the working folder with argument 0 C:\tools\BIN\vek.exe, so its prefix is
// C:\tools and the search entry C:\tools/bin/ finds the fakes.
//
// On Windows the driver takes its own path from the system, so the installation is real: a
// short folder at the top of the temporary files' drive, exactly as long as C:\tools (for
// example C:\v1a2b), holds BIN\vek.exe and the passes in bin (the same folder: Windows names
// are case-blind), all copies.  Every command then has the length it has with C:\tools, and
// the same commands go through VEKARGZ.  The driver is started with argument 0 "vek", as a
// command prompt starts it.  Expected texts are written with C:\tools and go through
// at_prefix(), which puts the real folder in its place.
#ifndef VEK_TESTS_VEK_TREE_H
#define VEK_TESTS_VEK_TREE_H

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "run.h"

extern const char* const DRIVER;     // the driver's path in the texts: C:\tools\BIN\vek.exe
extern const char* const BIN;        // where the fakes live: C:\tools/bin

// `text` with the installation folders of the texts (C:\tools, and D:\x for a second
// installation) replaced by the current tree's real ones; unchanged on POSIX, where the tree
// uses those names literally.
std::string at_prefix(const std::string& text);

class VekTree : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Installs the recording pass, or the built program `program`, as `rel` (a path relative to
    // the working folder, or one under C:\tools).
    void install(const std::string& rel, const char* program = RECORDING_PASS_PATH);
    void uninstall(const std::string& rel);
    // Runs the driver in the working folder; `env` adds variables.  `argv0` is the driver's
    // path as the texts name it; on Windows the driver is installed there for real (once)
    // and started from it.
    run_result vek(const std::vector<std::string>& args,
                   const std::vector<std::pair<std::string, std::string>>& env = {},
                   const std::string& argv0 = DRIVER);
    // The lines the recording passes logged since the last call, and a file in the working folder.
    std::string log();
    // The real name of `rel`: under the working folder, or under the installation for a name
    // that begins with C:\tools or D:\x.
    std::string path(const std::string& rel) const;
    bool exists(const std::string& rel) const;
    void put(const std::string& rel, const std::string& text = "text\n");
    std::string get(const std::string& rel) const;
    // Names in the working folder that look like temporary files ($$ in the name).
    std::vector<std::string> temps() const;

    std::string dir;
    std::string root;  // the real folder that stands for C:\tools (POSIX: dir/C:\tools)
    // POSIX: a program that vek() starts the driver under (valgrind), with the driver as
    // ./C:\tools\BIN\vek.exe; empty: the driver is started itself.
    std::vector<std::string> wrapper;
};

#endif
