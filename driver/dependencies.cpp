// The dependency file of a source (-MD, -MMD): one make rule that names the object, the source
// and every header its #include lines reach, so that make and Ninja rebuild the object after a
// header changes.  The driver finds the headers itself, with the search its preprocessing
// command makes: a quoted name in the including file's folder first, then in the -I folders
// of the command in their order, then in the toolchain's include folder when the command names
// it; an angle name without the first step.  Every header is read once per run, and each name
// tried is looked up once.  The scan weighs no condition and expands no macro: it lists a
// header under #if when the header exists, and cannot see a computed #include.
//
// The rule is written to a name claimed beside the dependency file and put in its place only
// at the end of a run that succeeded, so the file is replaced whole or not at all; an interrupt
// removes the claimed name with the other claimed files.
#include <cctype>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "driver.h"
#include "file_identity.h"
#include "messages.h"
#include "platform.h"
#include "utf8_names.h"

namespace {

const size_t RULE_WIDTH = 75;    // a rule's line breaks before a name that would pass this column
const size_t MAX_NESTING = 200;  // headers nested deeper are not followed (as a preprocessor
                                 // stops a header that includes itself under ever new names)
const int CLAIM_TRIES = 1000;    // names tried beside a dependency file before giving up
const char* const CLAIM_FORMAT = "$$%05d$";  // the claimed name: the file's name followed by this

// One #include line with a literal name.
struct include_line {
    std::string name;
    bool angle;  // <name>: not sought in the including file's folder
};

// A name the scan has tried: whether a file of that name could be read, and its #include lines.
struct scanned_file {
    bool found = false;
    std::vector<include_line> includes;
};

// A folder of the search, and whether it is the toolchain's own (left out by -MMD).
struct search_folder {
    std::string name;
    bool toolchain;
};

// A claimed file that holds a rule, and the dependency file it becomes.
struct claimed_rule {
    std::string claimed;
    std::string name;
};

std::unordered_map<std::string, scanned_file> scanned;  // every name tried in this run
std::vector<claimed_rule> claimed_rules;

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\r';
}

bool read_text(const std::string& path, std::string& text)
{
    std::FILE* f = open_file(path.c_str(), "rb");
    if (!f) return false;
    // Read straight into our buffer: the stream's own would cost a status call and a read more.
    std::setvbuf(f, nullptr, _IONBF, 0);
    char buf[8192];
    for (size_t got; (got = std::fread(buf, 1, sizeof buf, f)) > 0;) {
        text.append(buf, got);
        if (got < sizeof buf) break;  // a short count is the end of the file or an error
    }
    bool ok = !std::ferror(f);  // a folder opens, but cannot be read
    std::fclose(f);
    return ok;
}

// The text with each backslash-newline taken out: a directive may go on over lines.
std::string spliced(const std::string& text)
{
    if (text.find('\\') == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\\') {
            size_t j = i + 1;
            if (j < text.size() && text[j] == '\r') j++;
            if (j < text.size() && text[j] == '\n') {
                i = j;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Past blanks and block comments, within the line.
size_t skip_blanks(const std::string& s, size_t i)
{
    for (;;) {
        if (i < s.size() && is_blank(s[i])) {
            i++;
        } else if (s.compare(i, 2, "/*") == 0) {
            size_t end = s.find("*/", i + 2);
            i = end == std::string::npos ? s.size() : end + 2;
        } else {
            return i;
        }
    }
}

// Reads the directive whose name starts at `i` (after its '#'); an #include with a literal
// name goes to `out`.  Returns where the reading goes on.
size_t read_directive(const std::string& s, size_t i, std::vector<include_line>& out)
{
    i = skip_blanks(s, i);
    size_t start = i;
    while (i < s.size() && (std::isalnum((unsigned char)s[i]) || s[i] == '_')) i++;
    if (s.compare(start, i - start, "include") != 0) return i;
    i = skip_blanks(s, i);
    if (i >= s.size() || (s[i] != '"' && s[i] != '<')) return i;  // a computed #include
    char close = s[i] == '"' ? '"' : '>';
    size_t end = i + 1;
    while (end < s.size() && s[end] != close && s[end] != '\n') end++;
    if (end >= s.size() || s[end] != close) return end;
    if (end > i + 1) out.push_back(include_line{s.substr(i + 1, end - i - 1), close == '>'});
    return end + 1;
}

// Past a string or character literal that starts at `i`; it ends at its line's end at the latest.
size_t skip_literal(const std::string& s, size_t i)
{
    char quote = s[i];
    size_t j = i + 1;
    while (j < s.size() && s[j] != quote && s[j] != '\n') j += s[j] == '\\' && j + 1 < s.size() ? 2 : 1;
    return j < s.size() && s[j] == quote ? j + 1 : j;
}

// The #include lines of a C or assembler source: directives are the lines whose first token is
// '#'; comments and literals hide what they hold.
void read_includes(const std::string& text, std::vector<include_line>& out)
{
    const std::string s = spliced(text);
    bool line_start = true;  // nothing but blanks and comments since the last newline
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == '\n') {
            line_start = true;
            i++;
        } else if (is_blank(c)) {
            i++;
        } else if (c == '/' && s.compare(i, 2, "/*") == 0) {
            size_t end = s.find("*/", i + 2);
            i = end == std::string::npos ? s.size() : end + 2;
        } else if (c == '/' && s.compare(i, 2, "//") == 0) {
            size_t end = s.find('\n', i);
            i = end == std::string::npos ? s.size() : end;
        } else if (c == '#' && line_start) {
            line_start = false;
            i = read_directive(s, i + 1, out);
        } else if (c == '"' || c == '\'') {
            line_start = false;
            i = skip_literal(s, i);
        } else {
            line_start = false;
            i++;
        }
    }
}

// The file of this name, read and scanned the first time it is asked for.
const scanned_file& scan(const std::string& name)
{
    auto known = scanned.find(name);
    if (known != scanned.end()) return known->second;
    scanned_file f;
    std::string text;
    if (read_text(name, text)) {
        f.found = true;
        read_includes(text, f.includes);
    }
    return scanned.emplace(name, std::move(f)).first->second;
}

// Where the last part of a name begins, after its folder.
size_t last_part_start(const std::string& name)
{
    size_t k = name.size();
    while (k > 0 && !plat_is_separator(name[k - 1])) k--;
    return k;
}

// The last part of a name, after its folder.
std::string last_part(const std::string& name)
{
    return name.substr(last_part_start(name));
}

// The folder part of a name ("" for a name in the current folder), without its last separator
// unless that is all there is.
std::string folder_of(const std::string& name)
{
    size_t k = last_part_start(name);
    if (k == 0) return "";
    return k == 1 ? name.substr(0, 1) : name.substr(0, k - 1);
}

// A name in a folder, as the preprocessor spells it: a folder's trailing separators are not
// doubled.
std::string in_folder(const std::string& folder, const std::string& name)
{
    if (folder.empty() || plat_is_absolute(name)) return name;
    if (plat_is_separator(folder.back())) return folder + name;
    return folder + "/" + name;
}

// A folder as the -I option names it, without trailing separators.
std::string folder_name(std::string folder)
{
    while (folder.size() > 1 && plat_is_separator(folder.back())) folder.pop_back();
    return folder;
}

// Where the preprocessor finds the header of `line`, included by `from`: the name found and
// whether it is the toolchain's (a header beside a toolchain header is one too).
bool find_header(const include_line& line, const std::string& from, bool from_toolchain,
                 const std::vector<search_folder>& folders, std::string& found, bool& toolchain)
{
    if (plat_is_absolute(line.name)) {
        found = line.name;
        toolchain = false;
        return scan(found).found;
    }
    if (!line.angle) {
        found = in_folder(folder_of(from), line.name);
        toolchain = from_toolchain;
        if (scan(found).found) return true;
    }
    for (const search_folder& folder : folders) {
        found = in_folder(folder.name, line.name);
        toolchain = folder.toolchain;
        if (scan(found).found) return true;
    }
    return false;
}

// The source, then each header its #include lines reach, in the order the preprocessor first
// reads them; each name once.  With -MMD the toolchain's headers are followed but not listed.
std::vector<std::string> dependencies_of(const std::string& source,
                                         const std::vector<search_folder>& folders)
{
    struct nesting_level {
        std::string name;
        bool toolchain;
        size_t next;  // the #include line to follow next
    };
    std::vector<std::string> listed = {source};
    std::unordered_set<std::string> reached = {source};
    std::vector<nesting_level> nesting = {{source, false, 0}};
    while (!nesting.empty()) {
        nesting_level& at = nesting.back();
        const scanned_file& file = scan(at.name);
        if (at.next >= file.includes.size()) {
            nesting.pop_back();
            continue;
        }
        const include_line& line = file.includes[at.next++];
        std::string found;
        bool toolchain;
        if (!find_header(line, at.name, at.toolchain, folders, found, toolchain)) continue;
        if (!reached.insert(found).second) continue;
        if (!(toolchain && settings.deps == DEPS_USER)) listed.push_back(found);
        if (nesting.size() < MAX_NESTING) nesting.push_back({found, toolchain, 0});
    }
    return listed;
}

// The folders of the search: the -I options of the passes named, in their order, then the
// toolchain's include folder.
std::vector<search_folder> search_folders(const char* passes, bool default_folder)
{
    std::string toolchain_folder = folder_name(dirs.include_opt.substr(2));
    std::vector<search_folder> folders;
    for (const char* pass = passes; *pass; pass++)
        for (const pass_option& o : pass_options) {
            if (o.pass != *pass || o.text.size() <= 2 || o.text.compare(0, 2, "-I") != 0)
                continue;
            std::string name = folder_name(o.text.substr(2));
            folders.push_back({name, same_name(name.c_str(), toolchain_folder.c_str())});
        }
    if (default_folder) folders.push_back({toolchain_folder, true});
    return folders;
}

// The name with its suffix replaced by ".d", or ".d" added when it has none.
std::string with_d_suffix(const std::string& name)
{
    size_t start = last_part_start(name);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > start) return name.substr(0, dot) + ".d";
    return name + ".d";
}

// The dependency file of a source: -MF, else the -o output's name of a run with one source,
// else the source's.
std::string dependency_file_name(const input_file& entry)
{
    const driver_settings& s = settings;
    if (!s.deps_file.empty()) return s.deps_file;
    if (s.has_output && s.source_count == 1) return with_d_suffix(s.output_name);
    return entry.base + ".d";
}

// The rule's target when no -MT or -MQ names it: the -o output of a run with one source that
// compiles, else the object the source's name gives.
std::string default_target(const input_file& entry)
{
    const driver_settings& s = settings;
    if (s.has_output && s.source_count == 1 && s.do_compile) return s.output_name;
    return entry.base + "." + KIND_LINKER_INPUT;
}

// Appends a name to the rule, breaking the line before it when it would pass RULE_WIDTH.
void add_to_rule(std::string& rule, size_t& column, const std::string& name)
{
    if (column + 1 + name.size() > RULE_WIDTH) {
        rule += " \\\n";
        column = 0;
    }
    rule += ' ';
    rule += name;
    column += 1 + name.size();
}

// The rule of a source: targets, the source and its headers, and with -MP an empty rule for
// each header.  False for a name no rule can hold, which goes to `bad`.
bool make_rule(const input_file& entry, const std::vector<std::string>& listed, std::string& rule,
               std::string& bad)
{
    std::vector<make_target> targets = settings.deps_targets;
    if (targets.empty()) targets.push_back({default_target(entry), true});
    std::string quoted;
    for (size_t k = 0; k < targets.size(); k++) {
        const make_target& t = targets[k];
        if (t.name.find('\n') != std::string::npos) {
            bad = t.name;
            return false;
        }
        if (t.quoted) quote_make_name(t.name, quoted);
        rule += (k ? " " : "") + (t.quoted ? quoted : t.name);
    }
    rule += ':';
    size_t column = rule.size();
    std::vector<std::string> names;
    for (const std::string& name : listed) {
        if (!quote_make_name(name, quoted)) {
            bad = name;
            return false;
        }
        names.push_back(quoted);
        add_to_rule(rule, column, quoted);
    }
    rule += '\n';
    if (settings.deps_phony)
        for (size_t k = 1; k < names.size(); k++) rule += names[k] + ":\n";
    return true;
}

// A name for the rule beside the dependency file, claimed for this run and holding the rule;
// false when none can be made or written there.  A name that is an input or the -o output is
// never claimed.
bool claim_beside(const std::string& name, const std::string& rule, std::string& claimed)
{
    const driver_settings& s = settings;
    for (int n = 0; n < CLAIM_TRIES; n++) {
        char number[32];
        std::snprintf(number, sizeof number, CLAIM_FORMAT, n);
        claimed = name + number;
        if (is_named_input_name(claimed) ||
            (s.has_output && same_name(s.output_name.c_str(), claimed.c_str())))
            continue;
        bool written;
        plat_claim c = plat_claim_written(claimed, rule, written);
        if (c == CLAIM_MADE) return written;
        if (c == CLAIM_FAILED) return false;
    }
    return false;
}

// The identity of a dependency file, looked up the first time a comparison needs it: a name
// that does not exist reaches no other file, so then the names are only compared as spelt.
struct identity_once {
    const std::string& name;
    bool looked_up = false;
    bool exists = false;
    file_id id;

    explicit identity_once(const std::string& file) : name(file) {}

    // Does `other` lead to the same existing file by another path or a link?
    bool reached_by(const std::string& other)
    {
        if (!looked_up) {
            looked_up = true;
            exists = file_identity(name.c_str(), id);
        }
        file_id other_id;
        return exists && file_identity(other.c_str(), other_id) && other_id == id;
    }
};

// Is the dependency file `name` one the command reads or the user named: a named input, the -o
// output, or the source or a header it lists?  A listed file is compared by identity where its
// last part is the same, which another path or a link to it keeps.
bool is_read_or_named(const std::string& name, const std::vector<std::string>& listed)
{
    const driver_settings& s = settings;
    if (is_named_input(name)) return true;
    identity_once identity(name);
    if (s.has_output && (same_name(s.output_name.c_str(), name.c_str()) || identity.reached_by(s.output_name)))
        return true;
    std::string part = last_part(name);
    for (const std::string& file : listed) {
        if (same_name(file.c_str(), name.c_str())) return true;
        if (same_name(last_part(file).c_str(), part.c_str()) && identity.reached_by(file))
            return true;
    }
    return false;
}

bool failed(const char* format, const std::string& a, const std::string& b = "")
{
    std::fprintf(stderr, format, a.c_str(), b.c_str());
    note_failure();
    return false;
}

}  // namespace

bool quote_make_name(const std::string& name, std::string& quoted)
{
    quoted.clear();
    size_t backslashes = 0;  // the run of backslashes just copied
    for (char c : name) {
        if (c == '\n') return false;
        if (c == ' ' || c == '\t' || c == '#') {
            // make reads a backslash run before a blank or '#' as escapes: each one doubled
            // stays a backslash, and one more escapes the character.
            quoted.append(backslashes, '\\');
            quoted += '\\';
        } else if (c == '$') {
            quoted += '$';
        }
        quoted += c;
        backslashes = c == '\\' ? backslashes + 1 : 0;
    }
    return true;
}

bool start_dependency_file(const input_file& entry, const char* passes, bool default_folder)
{
    const driver_settings& s = settings;
    if (s.deps == DEPS_NONE || s.verbose >= VERBOSE_DRY_RUN) return true;
    std::string name = dependency_file_name(entry);
    std::string rule, bad;
    std::vector<std::string> listed =
        dependencies_of(entry.name, search_folders(passes, default_folder));
    if (!make_rule(entry, listed, rule, bad)) return failed(MSG_DEPS_LINE_BREAK, bad, name);
    if (is_read_or_named(name, listed)) return failed(MSG_OVERWRITE, name);
    std::string claimed;
    if (!claim_beside(name, rule, claimed)) return failed(MSG_DEPS_CANNOT_WRITE, name);
    claimed_rules.push_back({claimed, name});
    return true;
}

void finish_dependency_files()
{
    for (const claimed_rule& c : claimed_rules) {
        if (run.error_count == 0 && plat_release_written(c.claimed, c.name)) continue;
        if (run.error_count == 0) failed(MSG_DEPS_CANNOT_WRITE, c.name);
        plat_release_written(c.claimed, "");
    }
    claimed_rules.clear();
}
