// vek-capture: the preprocessing step of a cached build.  A build cache learns a compiler's
// preprocessed text by running "COMPILER ... -E -o FILE SOURCE" and reading FILE, but vek -E
// writes that text to standard output whatever -o says.  Named as the cache's prefix for its
// preprocessing runs, vek-capture runs the command it is given, unchanged, with standard
// output sent into FILE, the name after the command's last -o.
//
// The cache must also know the passes, which belong to the compiler as much as vek itself
// does: with --passes, vek-capture prints what identifies them, for the cache's compiler check.
// It asks VEK for a dry run of a compile under every model letter, which lists the program
// search list and the commands with the programs that the environment (VEK_PREFIX,
// VEK_EXEC_PREFIX) selects, and prints those lines with a size and a content digest of vek,
// of every pass program in any search folder and of the optimizer rule files the commands name.
//
//   vek-capture COMMAND ARGUMENT...   exit status: COMMAND's; 127 when it cannot be started;
//                                     1 when the -o file cannot be written; 2 for a command
//                                     without -o FILE
//   vek-capture --passes VEK          exit status: 0; 1 when a dry run fails
#include "platform.h"
#include "utf8_names.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const USAGE =
    "usage: vek-capture COMMAND ARGUMENT... (runs COMMAND, its standard output into the\n"
    "       file after its last -o)\n"
    "       vek-capture --passes VEK (prints what identifies the passes VEK runs)\n";

// The models whose dry runs make up the search list: every letter vek knows.
const char* const MODELS = "nfcsdlg890";

// Every program name vek looks up in its search list.
const char* const PASS_NAMES[] = {
    "vek-cpp.exe", "cpp.exe", "vek-cc1.exe", "vanc.exe", "cc1.exe", "oldify.exe",
    "peepr.exe",   "opt.exe", "kalv.exe",    "kalvm.exe", "as.exe", "brun.exe",
    "brunm.exe",   "ld.exe",  "gcc",         "gcc.exe"};

// The name after the last "-o" of args (or attached to it, "-oFILE"), or the empty text.
std::string output_name(const std::vector<std::string>& args)
{
    std::string name;
    for (size_t i = 1; i < args.size(); i++) {
        if (args[i] == "-o" && i + 1 < args.size()) name = args[++i];
        else if (args[i].compare(0, 2, "-o") == 0 && args[i].size() > 2) name = args[i].substr(2);
    }
    return name;
}

int run_into_output(const std::vector<std::string>& args)
{
    std::string out = output_name(args);
    if (out.empty()) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    int status = cap_run_into_file(args, out);
    if (status == CAP_CANNOT_WRITE) {
        std::fprintf(stderr, "vek-capture: cannot write %s\n", out.c_str());
        return 1;
    }
    if (status == CAP_CANNOT_START) {
        std::fprintf(stderr, "vek-capture: cannot start %s\n", args[0].c_str());
        return 127;
    }
    return status;
}

// "SIZE DIGEST" of a file's bytes (64-bit FNV-1a), or the empty text when it cannot be read.
std::string file_digest(const std::string& path)
{
    std::FILE* f = open_file(path.c_str(), "rb");
    if (!f) return "";
    uint64_t hash = 14695981039346656037ull;
    uint64_t size = 0;
    unsigned char buf[65536];
    for (size_t got; (got = std::fread(buf, 1, sizeof buf, f)) > 0; size += got)
        for (size_t i = 0; i < got; i++) hash = (hash ^ buf[i]) * 1099511628211ull;
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return "";
    char text[48];
    std::snprintf(text, sizeof text, "%llu %016llx", static_cast<unsigned long long>(size),
                  static_cast<unsigned long long>(hash));
    return text;
}

// A temporary name "$$NNNNN$" as "$$?$": a dry run picks the first name no other run in the
// folder holds, and that must not change the identity.
std::string without_temp_numbers(std::string line)
{
    for (size_t at = 0; (at = line.find("$$", at)) != std::string::npos; at += 4) {
        size_t end = at + 2;
        while (end < line.size() && line[end] >= '0' && line[end] <= '9') end++;
        if (end > at + 2 && end < line.size() && line[end] == '$')
            line.replace(at, end + 1 - at, "$$?$");
    }
    return line;
}

std::vector<std::string> split(const std::string& text, char sep)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t end; (end = text.find(sep, start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    if (start < text.size()) parts.push_back(text.substr(start));
    return parts;
}

void print_file(const std::string& path, std::vector<std::string>& done)
{
    for (const std::string& d : done)
        if (d == path) return;
    done.push_back(path);
    std::string digest = file_digest(path);
    if (!digest.empty()) std::printf("file %s %s\n", path.c_str(), digest.c_str());
}

// The files one command line of a dry run uses: its program, and the rule files it names
// from the folder after -d.
void print_command_files(const std::string& line, std::vector<std::string>& done)
{
    std::vector<std::string> words = split(line, ' ');
    if (words.empty()) return;
    std::string program = cap_find_program(words[0]);
    if (!program.empty()) print_file(program, done);
    std::string rules_dir;
    for (const std::string& w : words) {
        if (w.compare(0, 2, "-d") == 0 && w.size() > 2) rules_dir = w.substr(2);
        else if (w.compare(0, 6, "rules.") == 0 && !rules_dir.empty())
            print_file(rules_dir + "/" + w, done);
    }
}

int print_passes(const std::string& vek)
{
    int status = 0;
    std::vector<std::string> done;
    std::vector<std::string> entries;
    std::string program = cap_find_program(vek);
    if (!program.empty()) print_file(program, done);
    for (const char* m = MODELS; *m; m++) {
        std::vector<std::string> dry_run = {vek, "-vvv", std::string("-M") + *m, "-O", "-c",
                                            "vek-capture-probe.c"};
        std::string text;
        int run = cap_run_collecting(dry_run, text);
        if (run != 0) status = 1;
        std::printf("model %c status %d\n", *m, run);
        for (const std::string& raw : split(text, '\n')) {
            std::string line = without_temp_numbers(raw);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::printf("  %s\n", line.c_str());
            size_t eq = line.find('=');
            if (line.compare(0, 4, "PATH") == 0 && eq != std::string::npos) {
                std::string entry = line.substr(eq + 1);
                bool known = false;
                for (const std::string& e : entries) known = known || e == entry;
                if (!known) entries.push_back(entry);
            } else if (line.compare(0, 3, "rm ") != 0) {
                print_command_files(line, done);
            }
        }
    }
    for (const std::string& entry : entries)
        for (const char* name : PASS_NAMES) print_file(entry + name, done);
    return status;
}

}  // namespace

int capture_main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    int status;
    if (args.size() == 2 && args[0] == "--passes") {
        status = print_passes(args[1]);
    } else if (args.empty() || args[0].compare(0, 1, "-") == 0) {
        std::fputs(USAGE, stderr);
        status = 2;
    } else {
        status = run_into_output(args);
    }
    if (std::fflush(stdout) != 0) return 1;
    return status;
}

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) { return run_utf8_main(argc, argv, capture_main); }
#else
int main(int argc, char** argv) { return capture_main(argc, argv); }
#endif
