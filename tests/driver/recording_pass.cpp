// A stand-in for every pass program and linker the driver starts.  It appends one line to
// the file named by FAKE_PASS_LOG: its name (argument 0), then its arguments; a command
// handed over as "@VEKARGZ" is logged as "name @VEKARGZ=<value>", and a VEKARGZ present on
// any other command is logged as " [VEKARGZ=<value>]".  Arguments holding a space are shown
// in single quotes.  It then writes its output file: after "-o", else the argument after the
// input name (a linker: a.out), else standard output.  FAKE_PASS_FAIL=<name> makes the
// pass of that name exit without writing, with status 1 or the number in FAKE_PASS_STATUS;
// FAKE_PASS_NOWRITE=<name> makes it exit 0 without writing.  A temporary file it is given
// to read must exist (else exit 3), so a broken chain shows; FAKE_PASS_NOCHECK turns that
// check off.  For runs side by side and interrupts: FAKE_PASS_CARRY makes the output the
// input's text (a linker's: its first object's) followed by the pass's own line, so that each
// result shows where it came from, with each line #include "NAME" or #include <NAME> replaced
// by NAME's text (a quoted NAME sought beside the including file first, then in the -I
// folders of the command), so that an object changes with its headers;
// FAKE_PASS_SLEEP=<ms> makes every pass sleep that long before it writes; FAKE_PASS_PID=<path>
// makes it write its process number to that file first, and FAKE_PASS_WAIT=<path> makes it
// wait then until that file exists.  The ways a real pass may handle its
// output name: FAKE_PASS_REWRITE=<name> makes that pass remove its output name first and then
// write the file anew (after the sleep, if any); FAKE_PASS_REMOVE_FAIL=<name> makes it remove
// its output name and exit with status 1; FAKE_PASS_PARTIAL=<name> makes that pass (or the one
// whose output has that name) write "part\n" to its output and exit with status 1 (with FAKE_PASS_WAIT, it writes before it
// waits).
#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "driver_names.h"
#include "utf8_names.h"

namespace {

// An environment variable's value in UTF-8, or null when it is not set.
const char* env_value(const char* var)
{
#ifdef _WIN32
    static std::map<std::string, std::string> values;
    const wchar_t* v = _wgetenv(to_utf16(var).c_str());
    if (!v) return nullptr;
    auto it = values.find(var);
    if (it == values.end()) it = values.emplace(var, to_utf8(v, wcslen(v))).first;
    return it->second.c_str();
#else
    return std::getenv(var);
#endif
}

int remove_file(const std::string& path)
{
#ifdef _WIN32
    return _wremove(to_utf16(path).c_str());
#else
    return std::remove(path.c_str());
#endif
}

bool env_is(const char* var, const std::string& name)
{
    const char* v = env_value(var);
    return v && name == v;
}

bool file_exists(const std::string& path)
{
    std::FILE* f = open_file(path.c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

std::vector<std::string> split_spaces(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t sp = text.find(' ', start);
        out.push_back(text.substr(start, sp - start));
        if (sp == std::string::npos) break;
        start = sp + 1;
    }
    return out;
}

std::string file_text(const std::string& path)
{
    std::string text;
    if (std::FILE* f = open_file(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

// `text` with its #include lines replaced by the headers' texts, as a preprocessor would.
std::string with_headers(const std::string& text, const std::string& from,
                         const std::vector<std::string>& folders, int depth)
{
    const std::string directive = "#include ";
    std::string out;
    for (size_t start = 0, end; start < text.size(); start = end) {
        end = std::min(text.find('\n', start), text.size() - 1) + 1;  // after the line's end
        std::string line = text.substr(start, end - start);
        if (depth > 16 || line.compare(0, directive.size(), directive) != 0 ||
            line.size() < directive.size() + 2) {
            out += line;
            continue;
        }
        char open = line[directive.size()];
        size_t close = line.find(open == '<' ? '>' : '"', directive.size() + 1);
        if ((open != '"' && open != '<') || close == std::string::npos) {
            out += line;
            continue;
        }
        std::string name = line.substr(directive.size() + 1, close - directive.size() - 1);
        std::vector<std::string> places;
        size_t slash = from.find_last_of("/\\");
        if (open == '"') places.push_back(slash == std::string::npos ? "" : from.substr(0, slash + 1));
        for (const std::string& f : folders) places.push_back(f + "/");
        for (const std::string& place : places) {
            if (!file_exists(place + name)) continue;
            line = with_headers(file_text(place + name), place + name, folders, depth + 1);
            break;
        }
        out += line;
    }
    return out;
}

void sleep_ms(long ms)
{
#ifdef _WIN32
    Sleep(DWORD(ms));
#else
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0) {
    }
#endif
}

void write_pid(const char* path)
{
    if (std::FILE* f = open_file(path, "wb")) {
#ifdef _WIN32
        std::fprintf(f, "%lu\n", (unsigned long)GetCurrentProcessId());
#else
        std::fprintf(f, "%ld\n", (long)getpid());
#endif
        std::fclose(f);
    }
}

}  // namespace

int pass_main(int argc, char** argv)
{
    std::string name = argc > 0 ? argv[0] : "";
    const char* handed = env_value("VEKARGZ");
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string line = name;
    if (args.size() == 1 && args[0] == "@VEKARGZ") {
        line += handed ? std::string(" @VEKARGZ=") + handed : " @VEKARGZ unset";
        args = handed ? split_spaces(handed) : std::vector<std::string>();
    } else {
        for (const std::string& a : args)
            line += a.find(' ') == std::string::npos && !a.empty() ? " " + a : " '" + a + "'";
        if (handed) line += std::string(" [VEKARGZ=") + handed + "]";
    }
    if (const char* log = env_value("FAKE_PASS_LOG")) {
        if (std::FILE* f = open_file(log, "ab")) {
            std::fprintf(f, "%s\n", line.c_str());
            std::fclose(f);
        }
    }
    if (env_is("FAKE_PASS_FAIL", name)) {
        const char* status = env_value("FAKE_PASS_STATUS");
        std::exit(status ? std::atoi(status) : 1);
    }

    std::string output;
    bool to_stdout = false;
    for (size_t k = 0; k + 1 < args.size(); k++)
        if (args[k] == "-o") output = args[k + 1];
    if (output.empty()) {
        bool is_linker = std::find(std::begin(PASS_LINKERS), std::end(PASS_LINKERS), name) !=
                         std::end(PASS_LINKERS);
        if (is_linker)
            output = "a.out";
        else if (args.size() >= 2 && args[0][0] != '-' && !args[1].empty() && args[1][0] != '-')
            output = args[1];
        else
            to_stdout = true;
    }
    for (const std::string& a : args) {
        if (env_value("FAKE_PASS_NOCHECK")) break;
        if (a != output && a.find("$$") != std::string::npos && !file_exists(a)) {
            std::fprintf(stderr, "%s: missing input %s\n", name.c_str(), a.c_str());
            return 3;
        }
    }
    bool partial = (env_is("FAKE_PASS_PARTIAL", name) || env_is("FAKE_PASS_PARTIAL", output)) &&
                   !to_stdout;
    if (partial) {
        if (std::FILE* f = open_file(output.c_str(), "wb")) {
            std::fputs("part\n", f);
            std::fclose(f);
        }
    }
    if (const char* pid = env_value("FAKE_PASS_PID")) write_pid(pid);
    if (const char* go = env_value("FAKE_PASS_WAIT"))
        while (!file_exists(go)) sleep_ms(2);
    if (partial) return 1;
    bool rewrite = env_is("FAKE_PASS_REWRITE", name);
    if ((rewrite || env_is("FAKE_PASS_REMOVE_FAIL", name)) && !to_stdout) {
        remove_file(output);
        if (!rewrite) return 1;
    }
    if (const char* ms = env_value("FAKE_PASS_SLEEP")) sleep_ms(std::atol(ms));
    if (env_is("FAKE_PASS_NOWRITE", name)) return 0;
    std::string text = name + " output\n";
    if (env_value("FAKE_PASS_CARRY")) {
        // The input: the first argument that is no option, no option's value and not the
        // output (a linker's first object).
        for (size_t k = 0; k < args.size(); k++) {
            if (args[k] == "-o") {
                k++;
                continue;
            }
            if (args[k].empty() || args[k][0] == '-' || args[k] == output) continue;
            std::vector<std::string> folders;
            for (const std::string& a : args)
                if (a.compare(0, 2, "-I") == 0 && a.size() > 2) folders.push_back(a.substr(2));
            text = with_headers(file_text(args[k]), args[k], folders, 0) + text;
            break;
        }
    }
    if (to_stdout) {
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    std::FILE* f = open_file(output.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "%s: cannot write %s\n", name.c_str(), output.c_str());
        return 4;
    }
    std::fputs(text.c_str(), f);
    std::fclose(f);
    return 0;
}

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) { return run_utf8_main(argc, argv, pass_main); }
#else
int main(int argc, char** argv) { return pass_main(argc, argv); }
#endif
