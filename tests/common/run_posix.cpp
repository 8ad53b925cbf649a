// POSIX implementation of the test runner: fork, redirect the three streams to files, exec.
#include "run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "fixtures.h"

namespace {

std::string slurp_and_remove(const std::string& path)
{
    std::string s = read_file(path);
    std::remove(path.c_str());
    return s;
}

}  // namespace

void exec_program(const std::string& program, char* const* argv)
{
#ifdef VEK_TARGET_EMULATOR
    // The emulator is a host program, which the kernel starts; it runs `program` with the
    // argument 0 given after -0, so that a program that goes by its name (kenx) keeps it.
    std::vector<char*> through;
    const char* emulator = VEK_TARGET_EMULATOR;
    through.push_back(const_cast<char*>(emulator));
    through.push_back(const_cast<char*>("-0"));
    through.push_back(argv[0] ? argv[0] : const_cast<char*>(program.c_str()));
    through.push_back(const_cast<char*>(program.c_str()));
    // With an empty vector argv[0] is the terminator itself, and starting at argv + 1 would read
    // past it.
    if (argv[0])
        for (char* const* a = argv + 1; *a; a++) through.push_back(*a);
    through.push_back(nullptr);
    execv(emulator, through.data());
#else
    execv(program.c_str(), argv);
#endif
}

run_result run_program(const run_spec& spec)
{
    std::string base = make_temp_dir("run");
    std::string in_path = base + "/in", out_path = base + "/out", err_path = base + "/err";
    write_file(in_path, spec.stdin_text);

    std::vector<char*> argv;
    // These pointers borrow the strings of spec.argv, which outlive the fork; the cast only meets
    // the type execv wants.
    for (const auto& a : spec.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int in = open(in_path.c_str(), O_RDONLY);
        const std::string& to = spec.stdout_path.empty() ? out_path : spec.stdout_path;
        int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Setup failures come back as status 126 and a failed start as 127, just like a program
        // that exits with those numbers. _exit skips the exit handlers and stdio buffers inherited
        // from the test.
        if (in < 0 || out < 0 || err < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(spec.merge_err ? out : err, 2);
        // The change of folder follows the opens, so a relative stdout_path is taken from the
        // test's own directory, but a relative program path from spec.cwd.
        if (!spec.cwd.empty() && chdir(spec.cwd.c_str()) != 0) _exit(126);
        // Done in the child, so the test's own environment stays as it was; a name in both lists
        // ends up unset.
        for (const auto& kv : spec.set_env) setenv(kv.first.c_str(), kv.second.c_str(), 1);
        for (const auto& k : spec.unset_env) unsetenv(k.c_str());
        exec_program(spec.program, argv.data());
        _exit(127);
    }
    run_result r;
    int st = 0;
    // A program ended by a signal, or a failed fork, leaves status at -1.
    if (pid > 0 && waitpid(pid, &st, 0) == pid && WIFEXITED(st)) r.status = WEXITSTATUS(st);
    // With stdout_path set, out_path was never created and reads as empty. Both files must go
    // before rmdir, which removes only an empty directory.
    r.out = r.raw_out = slurp_and_remove(out_path);
    r.err = r.raw_err = slurp_and_remove(err_path);
    std::remove(in_path.c_str());
    rmdir(base.c_str());
    return r;
}
