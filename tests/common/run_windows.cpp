// Windows implementation of the test runner: CreateProcess with a command line quoted so that
// every argument arrives whole, the three streams redirected to files.
#include "run.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fixtures.h"
#include "quote_argument.h"

namespace {

HANDLE open_inheritable(const std::string& path, bool write)
{
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    return CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Remembers environment variables changed for one child and puts them back afterwards.
struct saved_env {
    std::string name;
    bool had;
    std::string value;
};

saved_env save_env(const std::string& name)
{
    char buf[32768];
    DWORD n = GetEnvironmentVariableA(name.c_str(), buf, sizeof buf);
    if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return {name, false, ""};
    return {name, true, std::string(buf, n < sizeof buf ? n : 0)};
}

}  // namespace

run_result run_program(const run_spec& spec)
{
    std::string base = make_temp_dir("run");
    std::string in_path = base + "\\in", out_path = base + "\\out", err_path = base + "\\err";
    write_file(in_path, spec.stdin_text);

    std::string cmdline = quoted_command_line(spec.argv);

    std::vector<saved_env> saved;
    for (const auto& kv : spec.set_env) {
        saved.push_back(save_env(kv.first));
        SetEnvironmentVariableA(kv.first.c_str(), kv.second.c_str());
    }
    for (const auto& k : spec.unset_env) {
        saved.push_back(save_env(k));
        SetEnvironmentVariableA(k.c_str(), nullptr);
    }

    HANDLE in = open_inheritable(in_path, false);
    HANDLE out = open_inheritable(out_path, true);
    HANDLE err = open_inheritable(err_path, true);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = out;
    si.hStdError = spec.merge_err ? out : err;
    PROCESS_INFORMATION pi = {};
    std::vector<char> line(cmdline.begin(), cmdline.end());
    line.push_back('\0');
    std::fflush(nullptr);
    BOOL started = CreateProcessA(spec.program.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                  nullptr, spec.cwd.empty() ? nullptr : spec.cwd.c_str(), &si,
                                  &pi);
    run_result r;
    if (started) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD code = 0;
        if (GetExitCodeProcess(pi.hProcess, &code)) r.status = int(code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    CloseHandle(in);
    CloseHandle(out);
    CloseHandle(err);
    for (auto it = saved.rbegin(); it != saved.rend(); ++it)
        SetEnvironmentVariableA(it->name.c_str(), it->had ? it->value.c_str() : nullptr);

    r.raw_out = read_file(out_path);
    r.raw_err = read_file(err_path);
    r.out = text_lines(r.raw_out);
    r.err = text_lines(r.raw_err);
    remove_tree(base);
    return r;
}
