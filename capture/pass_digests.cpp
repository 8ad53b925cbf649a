// vek-capture --passes.  A dry run of a compile under every model letter lists the search list
// and the commands that the environment (VEK_PREFIX, VEK_EXEC_PREFIX) selects; the text is
// those lines with a size and digest of vek, of every pass program in any search folder and of
// every rule file in the optimizer's rule folders.
//
// A build cache runs its compiler check before every compile, so the text is kept in the
// user's cache folder under its setting (vek as named, the current folder, VEK_PREFIX,
// VEK_EXEC_PREFIX, PATH), with a stamp of every file and folder it came from, a pass program's
// also where none is there yet.  The kept text is printed while every stamp is unchanged, and
// made again otherwise.  A text whose files changed within KEPT_SETTLED_NS is not kept: a file
// written again within the clock's resolution could keep its stamp.
#include "pass_digests.h"

#include "platform.h"
#include "utf8_names.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver_names.h"

namespace {

// The dry run's option that names the optimizer's rule folder, and the rule files' prefix.
const char* const RULES_FOLDER_OPTION = "-d";
const char* const RULES_PREFIX = "rules.";

// What a kept text's file begins with; a file of another version is never read as one.
const char* const KEPT_HEADER = "vek-capture passes 1\n";
// A text is kept only when its newest file changed longer ago than this.
const long long KEPT_SETTLED_NS = 2000000000LL;

#ifdef _WIN32
const char PATH_LIST_SEPARATOR = ';';
#else
const char PATH_LIST_SEPARATOR = ':';
#endif

// One run's text and what it came from.
struct passes_text {
    std::string text;
    std::vector<std::string> stamps;  // "STAMP PATH", a line each
    long long newest_ns = 0;          // the latest change of any file stamped
    std::vector<std::string> digested;
    std::vector<std::string> rule_folders;
};

void append_format(std::string& out, const char* format, ...)
{
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (n < 0) return;
    if (size_t(n) < sizeof buf) {
        out.append(buf, size_t(n));
        return;
    }
    std::vector<char> big(size_t(n) + 1);
    va_start(ap, format);
    std::vsnprintf(big.data(), big.size(), format, ap);
    va_end(ap);
    out.append(big.data(), size_t(n));
}

// Notes the stamp of `path` before its content or listing is read, so that a change made
// while it is read changes the stamp a later run compares.
void stamp(passes_text& run, const std::string& path)
{
    long long changed;
    run.stamps.push_back(cap_file_stamp(path, changed) + " " + path);
    run.newest_ns = std::max(run.newest_ns, changed);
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

void add_file(passes_text& run, const std::string& path)
{
    for (const std::string& d : run.digested)
        if (d == path) return;
    run.digested.push_back(path);
    stamp(run, path);
    std::string digest = file_digest(path);
    if (!digest.empty()) append_format(run.text, "file %s %s\n", path.c_str(), digest.c_str());
}

// Every rule file of a rule folder, by name: the command line picks among them by the
// options (-O2, -Ofoo), and any of them can change an object.
void add_rule_folder(passes_text& run, const std::string& dir)
{
    stamp(run, dir);
    std::vector<std::string> names = cap_folder_files(dir, RULES_PREFIX);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) add_file(run, dir + "/" + name);
}

// The files one command line of a dry run uses: its program, and the rule folder after -d.
void add_command_files(passes_text& run, const std::string& line)
{
    std::vector<std::string> words = split(line, ' ');
    if (words.empty()) return;
    std::string program = cap_find_program(words[0]);
    if (!program.empty()) add_file(run, program);
    const size_t option = std::strlen(RULES_FOLDER_OPTION);
    for (const std::string& w : words) {
        if (w.compare(0, option, RULES_FOLDER_OPTION) != 0 || w.size() == option) continue;
        std::string dir = w.substr(option);
        if (std::find(run.rule_folders.begin(), run.rule_folders.end(), dir) !=
            run.rule_folders.end())
            continue;
        run.rule_folders.push_back(dir);
        add_rule_folder(run, dir);
    }
}

// The dry runs and the digests.  Returns 0, 1 when a dry run failed, or CAP_CANNOT_START.
int make_passes_text(const std::string& vek, passes_text& run)
{
    int status = 0;
    std::vector<std::string> entries;
    // A bare name found through PATH: a program put into an earlier folder is found instead.
    if (const char* path = std::getenv("PATH"))
        for (const std::string& dir : split(path, PATH_LIST_SEPARATOR))
            if (!dir.empty()) stamp(run, dir);
    std::string program = cap_find_program(vek);
    if (!program.empty()) add_file(run, program);
    for (size_t m = 0; m < MODEL_COUNT; m++) {
        char letter = MODEL_LETTERS[m];
        std::vector<std::string> dry_run = {vek, "-vvv", std::string("-M") + letter, "-O", "-c",
                                            "vek-capture-probe.c"};
        std::string text;
        int result = cap_run_collecting(dry_run, text);
        if (result == CAP_CANNOT_START) return CAP_CANNOT_START;
        if (result != 0) status = 1;
        append_format(run.text, "model %c status %d\n", letter, result);
        for (const std::string& raw : split(text, '\n')) {
            std::string line = without_temp_numbers(raw);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            append_format(run.text, "  %s\n", line.c_str());
            size_t eq = line.find('=');
            if (line.compare(0, 4, "PATH") == 0 && eq != std::string::npos) {
                std::string entry = line.substr(eq + 1);
                if (std::find(entries.begin(), entries.end(), entry) == entries.end())
                    entries.push_back(entry);
            } else if (line.compare(0, 3, "rm ") != 0) {
                add_command_files(run, line);
            }
        }
    }
    // Every pass program in every search entry, also the ones not there: one put there later
    // is the one the driver starts.
    for (const std::string& entry : entries)
        for (size_t k = 0; k < PASS_PROGRAM_COUNT; k++) add_file(run, entry + PASS_PROGRAMS[k]);
    return status;
}

// The setting a kept text belongs to, as the first lines of its file; empty when a part of it
// holds a line end, which the file could not tell apart.
std::string setting_of(const std::string& vek)
{
    std::vector<std::string> parts = {"vek " + vek, "folder " + cap_current_folder()};
    for (const char* name : {"VEK_PREFIX", "VEK_EXEC_PREFIX", "PATH"}) {
        const char* value = std::getenv(name);
        parts.push_back(std::string(name) + (value ? "=" + std::string(value) : " unset"));
    }
    std::string setting = KEPT_HEADER;
    for (const std::string& part : parts) {
        if (part.find('\n') != std::string::npos) return "";
        setting += part + "\n";
    }
    return setting;
}

// The kept text's file of a setting: named by the setting's 64-bit FNV-1a digest.
std::string kept_file(const std::string& setting)
{
    std::string dir = cap_kept_folder();
    if (dir.empty()) return "";
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : setting) hash = (hash ^ c) * 1099511628211ull;
    char name[40];
    std::snprintf(name, sizeof name, "/passes-%016llx", static_cast<unsigned long long>(hash));
    return dir + name;
}

// The kept text of `setting` from `file` when every stamp in it still holds.  The file is
// the setting, "stamp STAMP PATH" lines, "text SIZE" and SIZE bytes of text.
bool read_kept(const std::string& file, const std::string& setting, std::string& text)
{
    std::FILE* f = open_file(file.c_str(), "rb");
    if (!f) return false;
    std::string kept;
    char buf[65536];
    for (size_t got; (got = std::fread(buf, 1, sizeof buf, f)) > 0;) kept.append(buf, got);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed || kept.compare(0, setting.size(), setting) != 0) return false;
    size_t at = setting.size();
    const std::string stamp_word = "stamp ", text_word = "text ";
    while (kept.compare(at, stamp_word.size(), stamp_word) == 0) {
        size_t end = kept.find('\n', at);
        size_t blank = kept.find(' ', at + stamp_word.size());
        if (end == std::string::npos || blank == std::string::npos || blank > end) return false;
        std::string was = kept.substr(at + stamp_word.size(), blank - at - stamp_word.size());
        long long changed;
        if (cap_file_stamp(kept.substr(blank + 1, end - blank - 1), changed) != was) return false;
        at = end + 1;
    }
    size_t end = kept.find('\n', at);
    if (end == std::string::npos || kept.compare(at, text_word.size(), text_word) != 0)
        return false;
    char* size_end = nullptr;
    std::string size_text = kept.substr(at + text_word.size(), end - at - text_word.size());
    unsigned long long size = std::strtoull(size_text.c_str(), &size_end, 10);
    if (size_text.empty() || *size_end != '\0' || size != kept.size() - end - 1) return false;
    text = kept.substr(end + 1);
    return true;
}

void write_kept(const std::string& file, const std::string& setting, const passes_text& run)
{
    std::string kept = setting;
    for (const std::string& line : run.stamps) {
        if (line.find('\n') != std::string::npos) return;
        kept += "stamp " + line + "\n";
    }
    append_format(kept, "text %llu\n", static_cast<unsigned long long>(run.text.size()));
    kept += run.text;
    cap_write_whole(file, kept);
}

}  // namespace

int print_passes(const std::string& vek)
{
    std::string setting = setting_of(vek);
    std::string file = setting.empty() ? "" : kept_file(setting);
    std::string text;
    if (!file.empty() && read_kept(file, setting, text)) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    passes_text run;
    int status = make_passes_text(vek, run);
    if (status == CAP_CANNOT_START) {
        std::fprintf(stderr, MSG_CANNOT_START, vek.c_str());
        return 1;
    }
    std::fwrite(run.text.data(), 1, run.text.size(), stdout);
    if (status == 0 && !file.empty() && run.newest_ns < cap_now_ns() - KEPT_SETTLED_NS)
        write_kept(file, setting, run);
    return status;
}
