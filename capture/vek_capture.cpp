// vek-capture: the preprocessing step of a cached build.  A build cache learns a compiler's
// preprocessed text by running "COMPILER ... -E -o FILE SOURCE" and reading FILE, but vek -E
// writes that text to standard output whatever -o says.  Named as the cache's prefix for its
// preprocessing runs, vek-capture runs the command it is given, unchanged, with standard
// output sent into FILE, the name after the command's last -o.  FILE never reaches a file the
// command reads, and holds the command's output only when the command succeeded: the output is
// written into a file claimed new beside FILE and renamed to FILE at the end, and after a
// failure or an interrupt only that claimed file is removed.
//
// The cache must also know the passes, which belong to the compiler as much as vek itself
// does: with --passes, vek-capture prints what identifies them, for the cache's compiler check.
// It asks VEK for a dry run of a compile under every model letter, which lists the program
// search list and the commands with the programs that the environment (VEK_PREFIX,
// VEK_EXEC_PREFIX) selects, and prints those lines with a size and a content digest of vek,
// of every pass program in any search folder and of every rule file in the optimizer's rule
// folders.
//
//   vek-capture COMMAND ARGUMENT...   exit status: COMMAND's; 127 when it cannot be started;
//                                     1 when the -o file would overwrite an input or cannot
//                                     be written; 2 for a command without -o FILE
//   vek-capture --passes VEK          exit status: 0; 1 when a dry run fails or VEK cannot
//                                     be started
#include "platform.h"
#include "utf8_names.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver_names.h"
#include "file_identity.h"

namespace {

const char* const USAGE =
    "usage: vek-capture COMMAND ARGUMENT... (runs COMMAND, its standard output into the\n"
    "       file after its last -o)\n"
    "       vek-capture --passes VEK (prints what identifies the passes VEK runs)\n";

const char* const MSG_CANNOT_WRITE = "vek-capture: cannot write %s\n";
const char* const MSG_CANNOT_RUN = "vek-capture: cannot start %s\n";

// What the name of the file written beside the output adds to the output's name.
const char* const BESIDE_SUFFIX = ".vek-capture";

// The dry run's option that names the optimizer's rule folder, and the rule files' prefix.
const char* const RULES_FOLDER_OPTION = "-d";
const char* const RULES_PREFIX = "rules.";

// The name after the last "-o" of args (or attached to it, "-oFILE"), or the empty text;
// `is_output` marks the arguments that name an output, every -o's.
std::string output_name(const std::vector<std::string>& args, std::vector<bool>& is_output)
{
    std::string name;
    is_output.assign(args.size(), false);
    for (size_t i = 1; i < args.size(); i++) {
        if (args[i] == "-o" && i + 1 < args.size()) {
            is_output[i] = is_output[i + 1] = true;
            name = args[++i];
        } else if (args[i].compare(0, 2, "-o") == 0 && args[i].size() > 2) {
            is_output[i] = true;
            name = args[i].substr(2);
        }
    }
    return name;
}

// Does the output `out` reach a file the command reads: its program, or any argument that
// names no output, by the same name or by identity (another path, a symbolic or a hard link)?
bool reaches_an_input(const std::vector<std::string>& args, const std::vector<bool>& is_output,
                      const std::string& out)
{
    std::string program = cap_find_program(args[0]);
    if (!program.empty() && same_file(out.c_str(), program.c_str())) return true;
    for (size_t i = 1; i < args.size(); i++)
        if (!is_output[i] && same_file(out.c_str(), args[i].c_str())) return true;
    return false;
}

// Runs the command into a file of its own, claimed new beside `out` (the first free one of
// "OUT.vek-capture0", "...1", ...), whose name `made` receives: only that file is ever
// removed, and `out` is only ever replaced whole, so that two runs with one output never take
// each other's file.  An output written through (a device, a pipe, /dev/stdout) is written as
// it is, and `made` is then empty.
int run_into_new_file(const std::vector<std::string>& args, const std::string& out,
                      std::string& made)
{
    made.clear();
    if (cap_written_through(out)) return cap_run_into_file(args, out, false);
    for (unsigned n = 0;; n++) {
        made = out + BESIDE_SUFFIX + std::to_string(n);
        int status = cap_run_into_file(args, made, true);
        if (status != CAP_NAME_TAKEN) return status;
    }
}

int run_into_output(const std::vector<std::string>& args)
{
    std::vector<bool> is_output;
    std::string out = output_name(args, is_output);
    if (out.empty()) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    if (reaches_an_input(args, is_output, out)) {
        std::fprintf(stderr, MSG_OVERWRITE, out.c_str());
        return 1;
    }
    std::string made;
    int status = run_into_new_file(args, out, made);
    if (status == CAP_CANNOT_WRITE) {
        std::fprintf(stderr, MSG_CANNOT_WRITE, out.c_str());
        return 1;
    }
    if (status != 0 && !made.empty()) cap_remove_file(made);
    if (status == CAP_CANNOT_START) {
        std::fprintf(stderr, MSG_CANNOT_RUN, args[0].c_str());
        return 127;
    }
    if (status == 0 && !made.empty() && !cap_keep_file(made, out)) {
        cap_remove_file(made);
        std::fprintf(stderr, MSG_CANNOT_WRITE, out.c_str());
        return 1;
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

// A temporary name ("$$00000$") as "$$?$": a dry run picks the first name no other run in
// the folder holds, and that must not change the identity.
std::string without_temp_numbers(std::string line)
{
    const std::string shown = "$$?$";
    for (size_t at = 0; (at = line.find('$', at)) != std::string::npos;) {
        size_t length = temp_name_length(line, at);
        if (length == 0) {
            at++;
            continue;
        }
        line.replace(at, length, shown);
        at += shown.size();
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

// Every rule file of a rule folder, by name: the command line picks among them by the
// options (-O2, -Ofoo), and any of them can change an object.
void print_rule_folder(const std::string& dir, std::vector<std::string>& done)
{
    std::vector<std::string> names = cap_folder_files(dir, RULES_PREFIX);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) print_file(dir + "/" + name, done);
}

// The files one command line of a dry run uses: its program, and the rule folder after -d.
void print_command_files(const std::string& line, std::vector<std::string>& done,
                         std::vector<std::string>& rule_folders)
{
    std::vector<std::string> words = split(line, ' ');
    if (words.empty()) return;
    std::string program = cap_find_program(words[0]);
    if (!program.empty()) print_file(program, done);
    const size_t option = std::strlen(RULES_FOLDER_OPTION);
    for (const std::string& w : words) {
        if (w.compare(0, option, RULES_FOLDER_OPTION) != 0 || w.size() == option) continue;
        std::string dir = w.substr(option);
        if (std::find(rule_folders.begin(), rule_folders.end(), dir) != rule_folders.end())
            continue;
        rule_folders.push_back(dir);
        print_rule_folder(dir, done);
    }
}

int print_passes(const std::string& vek)
{
    int status = 0;
    std::vector<std::string> done;
    std::vector<std::string> entries;
    std::vector<std::string> rule_folders;
    std::string program = cap_find_program(vek);
    if (!program.empty()) print_file(program, done);
    for (size_t m = 0; m < MODEL_COUNT; m++) {
        char letter = MODEL_LETTERS[m];
        std::vector<std::string> dry_run = {vek, "-vvv", std::string("-M") + letter, "-O", "-c",
                                            "vek-capture-probe.c"};
        std::string text;
        int run = cap_run_collecting(dry_run, text);
        if (run == CAP_CANNOT_START) {
            std::fprintf(stderr, MSG_CANNOT_START, vek.c_str());
            return 1;
        }
        if (run != 0) status = 1;
        std::printf("model %c status %d\n", letter, run);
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
                print_command_files(line, done, rule_folders);
            }
        }
    }
    for (const std::string& entry : entries)
        for (size_t k = 0; k < PASS_PROGRAM_COUNT; k++) print_file(entry + PASS_PROGRAMS[k], done);
    return status;
}

}  // namespace

int capture_main(int argc, char** argv)
{
    cap_catch_interrupts();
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
