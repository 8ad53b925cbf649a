// Windows implementation of the test runner: CreateProcess with a command line quoted so that
// every argument arrives whole, the three streams redirected to files; names, arguments and
// the environment in UTF-16 through the wide calls, as a Windows user's shell hands them over.
#include "run.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fixtures.h"
#include "quote_argument.h"
#include "utf8_names.h"

namespace {

// The TRUE in the security attributes makes the handle inheritable, without which the child could
// not use it as a standard stream. Writing creates the file or empties it; reading needs it to
// exist.
HANDLE open_inheritable(const std::string& path, bool write)
{
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    return CreateFileW(to_utf16(path).c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Remembers environment variables changed for one child and puts them back afterwards.
struct saved_env {
    std::string name;
    // Tells a variable that was not set from one set to an empty value, so that restoring can
    // delete the first kind.
    bool had;
    std::string value;
};

saved_env save_env(const std::string& name)
{
    static wchar_t buf[32768];
    const DWORD room = sizeof buf / sizeof buf[0];
    DWORD n = GetEnvironmentVariableW(to_utf16(name).c_str(), buf, room);
    // A length of 0 also stands for an empty value; only the last error shows that the variable is
    // missing.
    if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return {name, false, ""};
    // A result of room or more is a needed size, not a length of text in buf, so it is not used as
    // one.
    return {name, true, to_utf8(buf, n < room ? n : 0)};
}

}  // namespace

run_result run_program(const run_spec& spec)
{
    std::string base = make_temp_dir("run");
    std::string in_path = base + "\\in", out_path = base + "\\out", err_path = base + "\\err";
    write_file(in_path, spec.stdin_text);

    std::string cmdline = quoted_command_line(spec.argv);

    // The child gets a copy of this process's environment, so the changes are made here before the
    // start and undone after it.
    std::vector<saved_env> saved;
    for (const auto& kv : spec.set_env) {
        saved.push_back(save_env(kv.first));
        SetEnvironmentVariableW(to_utf16(kv.first).c_str(), to_utf16(kv.second).c_str());
    }
    for (const auto& k : spec.unset_env) {
        saved.push_back(save_env(k));
        SetEnvironmentVariableW(to_utf16(k).c_str(), nullptr);
    }

    HANDLE in = open_inheritable(in_path, false);
    HANDLE out = open_inheritable(out_path, true);
    HANDLE err = open_inheritable(err_path, true);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = out;
    si.hStdError = spec.merge_err ? out : err;
    PROCESS_INFORMATION pi = {};
    std::wstring wide_line = to_utf16(cmdline);
    // CreateProcessW may write into its command line, so it gets a modifiable, terminated copy.
    std::vector<wchar_t> line(wide_line.begin(), wide_line.end());
    line.push_back(L'\0');
    std::wstring program = to_utf16(spec.program), cwd = to_utf16(spec.cwd);
    std::fflush(nullptr);
    BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                  nullptr, spec.cwd.empty() ? nullptr : cwd.c_str(), &si, &pi);
    run_result r;
    if (started) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD code = 0;
        // The unsigned code is stored as int: 0xC0000005 from an access violation becomes
        // -1073741819.
        if (GetExitCodeProcess(pi.hProcess, &code)) r.status = int(code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    // The handles were opened without delete sharing, so remove_tree could not delete the files
    // while these stay open.
    CloseHandle(in);
    CloseHandle(out);
    CloseHandle(err);
    // Newest first, so a name saved twice ends with its first value: X=1, set to 2 and then unset,
    // was saved as 1 and 2, and is put back as 2, then 1.
    for (auto it = saved.rbegin(); it != saved.rend(); ++it)
        SetEnvironmentVariableW(to_utf16(it->name).c_str(),
                                it->had ? to_utf16(it->value).c_str() : nullptr);

    r.raw_out = read_file(out_path);
    r.raw_err = read_file(err_path);
    r.out = text_lines(r.raw_out);
    r.err = text_lines(r.raw_err);
    remove_tree(base);
    return r;
}
