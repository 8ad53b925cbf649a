// A stand-in pass program for the distributed and cached build tests.  The tour's pass records
// only the commands; this one carries its input's content into its output, so that an object
// shows which source (and which headers) it was made from as well as the chain of passes.
//
//   a preprocessor (vek-cpp.exe, cpp.exe): the input with each line #include "NAME" replaced
//   by NAME's content, sought beside the input and then in the -I folders;
//   an optimizer (peepr.exe, opt.exe): its input's bytes, then the content of each rule file
//   it names (rules.NAME, in the folder after -d);
//   any other pass: its input's bytes;
//   then, in every case, the line "pass NAME OPTIONS" (with " flavour N" for a build with
//   PASS_FLAVOUR N, the second set of passes).  OPTIONS are the arguments that begin with '-',
//   without -o and its file and without the file after -n: those name a daemon's temporaries
//   on one host and the source's on another (and -o is absent when vek -E preprocesses to
//   standard output), and the objects of the two must compare equal.
//
// The output goes after -o, or to standard output when the command names none (vek -E).
// Handed the single argument @VEKARGZ, it takes its arguments from VEKARGZ, split at spaces.
// CONTENT_PASS_DELAY_MS=N makes each run wait N milliseconds before it writes, so that a
// build is still running when the test stops a daemon.  CONTENT_PASS_LOG=FILE makes each run
// append a line with its name to FILE, so that a test can count the passes a build started.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#ifndef PASS_FLAVOUR
#define PASS_FLAVOUR 1
#endif

namespace {

std::string base_name(const std::string& path)
{
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool read_file(const std::string& path, std::string& text)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buf[4096];
    for (size_t got; (got = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, got);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Appends `path` to `out` with its quoted includes expanded.
bool preprocess(const std::string& path, const std::vector<std::string>& include_dirs, int depth,
                std::string& out)
{
    std::string text;
    if (depth > 16 || !read_file(path, text)) {
        std::fprintf(stderr, "content_pass: cannot read %s\n", path.c_str());
        return false;
    }
    size_t slash = path.find_last_of('/');
    std::string here = slash == std::string::npos ? "." : path.substr(0, slash);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(start, end - start);
        start = end;
        const std::string directive = "#include \"";
        size_t close = line.find('"', directive.size());
        if (line.compare(0, directive.size(), directive) != 0 || close == std::string::npos) {
            out += line;
            continue;
        }
        std::string name = line.substr(directive.size(), close - directive.size());
        std::vector<std::string> dirs = {here};
        dirs.insert(dirs.end(), include_dirs.begin(), include_dirs.end());
        bool found = false;
        for (const std::string& dir : dirs) {
            std::string candidate = dir + "/" + name, probe;
            if (!read_file(candidate, probe)) continue;
            if (!preprocess(candidate, include_dirs, depth + 1, out)) return false;
            found = true;
            break;
        }
        if (!found) {
            std::fprintf(stderr, "content_pass: %s: no header %s\n", path.c_str(), name.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string name = base_name(argv[0]);
    if (const char* log = std::getenv("CONTENT_PASS_LOG")) {
        std::FILE* f = std::fopen(log, "a");
        if (!f || std::fprintf(f, "%s\n", name.c_str()) < 0 || std::fclose(f) != 0) {
            std::fprintf(stderr, "%s: cannot write %s\n", name.c_str(), log);
            return 1;
        }
    }
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "@VEKARGZ") {
        const char* joined = std::getenv("VEKARGZ");
        std::string s = joined ? joined : "";
        args.clear();
        size_t start = 0;
        for (size_t sp; (sp = s.find(' ', start)) != std::string::npos; start = sp + 1)
            args.push_back(s.substr(start, sp - start));
        args.push_back(s.substr(start));
    }

    std::string input, output, options, rules_dir;
    std::vector<std::string> include_dirs, rule_files;
    for (size_t i = 0; i < args.size(); i++) {
        const std::string& a = args[i];
        if ((a == "-o" || a == "-n") && i + 1 < args.size()) {
            if (a == "-o") output = args[i + 1];
            else options += " -n";
            i++;
        } else if (!a.empty() && a[0] == '-') {
            if (a.compare(0, 2, "-I") == 0) include_dirs.push_back(a.substr(2));
            if (a.compare(0, 2, "-d") == 0) rules_dir = a.substr(2);
            options += " " + a;
        } else if (input.empty()) {
            input = a;
        } else if (a.compare(0, 6, "rules.") == 0) {
            rule_files.push_back(a);
        }
    }
    if (input.empty()) {
        std::fprintf(stderr, "%s: no input\n", name.c_str());
        return 1;
    }

    std::string text;
    bool preprocessor = name == "vek-cpp.exe" || name == "cpp.exe";
    if (preprocessor ? !preprocess(input, include_dirs, 0, text) : !read_file(input, text)) {
        if (!preprocessor) std::fprintf(stderr, "%s: cannot read %s\n", name.c_str(), input.c_str());
        return 1;
    }
    if (name == "peepr.exe" || name == "opt.exe")
        for (const std::string& rules : rule_files)
            if (!read_file(rules_dir + "/" + rules, text)) {
                std::fprintf(stderr, "%s: cannot read %s\n", name.c_str(), rules.c_str());
                return 1;
            }
    text += "pass " + name + options;
    if (PASS_FLAVOUR != 1) text += " flavour " + std::to_string(PASS_FLAVOUR);
    text += "\n";

    if (const char* delay = std::getenv("CONTENT_PASS_DELAY_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(delay)));

    bool written;
    if (output.empty()) {
        written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
                  std::fflush(stdout) == 0;
    } else {
        std::FILE* f = std::fopen(output.c_str(), "wb");
        written = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
        if (f && std::fclose(f) != 0) written = false;
    }
    if (!written) {
        std::fprintf(stderr, "%s: cannot write %s\n", name.c_str(),
                     output.empty() ? "standard output" : output.c_str());
        return 1;
    }
    return 0;
}
