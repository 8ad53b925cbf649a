// The installation prefix, the option texts naming the default include, library and
// optimizer-rules directories, and the program search list: its entries (from -B,
// VEK_EXEC_PREFIX, the model and the prefix) and the look-up of a program in it.
#include <cctype>
#include <cstdio>
#include <map>

#include "driver.h"
#include "messages.h"
#include "platform.h"

namespace {

const int MAX_EXEC_PREFIXES = 15;  // places in the program search list

// Where an installation keeps its files, under the prefix: the default include directory, the
// library and optimizer-rules directories (the family's library subdirectory added to both),
// and the directory of the pass programs (searched with that subdirectory, then without).
struct install_layout {
    const char* include_dir;
    const char* lib_dir;
    const char* rules_dir;
    const char* program_dir;
};

// The three layouts, by the names the manual gives them.
//                               include dir         lib dir     rules dir   program dir
const install_layout LAYOUT_A = {"/lib/vek/include", "/lib/vek", "/lib/vek", "/lib/vek"};
const install_layout LAYOUT_B = {"/usr/include",     "/lib",     "/lib",     "/lib"};
const install_layout LAYOUT_C = {"/include",         "/lib",     "/lib/vek", "/lib/vek"};

directory_settings directories;  // the record this file fills

// The program look-ups of the run, by program name: the path found, or "" when the program is
// in no search entry.  A run starts the same few programs over and over, and the search list
// is complete before the first look-up, so each name is sought once.
std::map<std::string, std::string> found_programs;

// What the run knows of each search entry, by its place in the list.  Most entries of a run
// name a directory that is not there (an installation has one or two of its layout's places),
// and a name that is not there costs a file system more to look up than one that is (a memory
// file system keeps no record of it).  So the first look-up that reaches an entry ending in
// '/' looks at the entry itself, and no program is sought under a directory that is not there.
// An entry of another form (a prefix of file names) is searched every time.
enum entry_state : char { ENTRY_UNKNOWN, ENTRY_SEARCHED, ENTRY_ABSENT };
std::vector<entry_state> entry_states;

// The candidate for one search entry: its first '~' stands for the prefix.
std::string candidate(const std::string& entry, const std::string& name)
{
    size_t tilde = entry.find('~');
    if (tilde == std::string::npos) return entry + name;
    return entry.substr(0, tilde) + directories.prefix + entry.substr(tilde + 1) + name;
}

// Adds the search entry prefix + a + b + c, ending in '/'.
void add_exec_dir(const std::string& a, const std::string& b, const std::string& c)
{
    std::string under = a + b + c;
    std::string dir = directories.prefix + under;
    if (dir.size() > 1 && dir.back() != '/') under += '/';
    add_exec_prefix(plat_join(directories.prefix, under));
}

// An option text naming a directory under the prefix.
std::string make_dir_option(const std::string& opt, const std::string& dir,
                            const std::string& sub)
{
    return opt + plat_join(directories.prefix, dir + sub);
}

}  // namespace

const directory_settings& dirs = directories;

void add_exec_prefix(const std::string& text)
{
    if (text.empty()) return;
    for (const std::string& e : directories.exec_prefixes)
        if (e == text) return;
    if ((int)directories.exec_prefixes.size() >= MAX_EXEC_PREFIXES) fatal(MSG_TOO_MANY_B);
    directories.exec_prefixes.push_back(text);
}

// An explicit prefix wins; otherwise a driver installed as <prefix>\BIN\<name> gives
// <prefix>.  Only the separator '\' is looked at, so a driver installed under a '/' path
// has an empty prefix and finds the host's own directories (/usr/include, /lib, /bin).
void resolve_prefix()
{
    const driver_settings& s = settings;
    if (s.prefix_setting.size() >= 2) {
        directories.prefix = s.prefix_setting;
        return;
    }
    const std::string& path = s.prog_name;
    size_t slash = path.rfind('\\');
    if (slash == std::string::npos || slash < 5) return;
    static const char BIN[] = "\\BIN";
    for (int k = 0; k < 4; k++)
        if (std::toupper((unsigned char)path[slash - 4 + k]) != BIN[k]) return;
    directories.prefix = path.substr(0, slash - 4);
}

void setup_directories()
{
    const driver_settings& s = settings;
    directory_settings& d = directories;
    const std::string& sub = s.lib_subdir;
    // Layout A: an installation of its own under the prefix; B: a system-style tree under
    // the prefix; C: the driver's own tree.
    const install_layout& l = s.prefix_setting.size() >= 2 ? LAYOUT_A
                              : s.prefix_setting == "/"    ? LAYOUT_B
                                                           : LAYOUT_C;
    d.include_opt = make_dir_option("-I", l.include_dir, "");
    d.libdir_opt = make_dir_option("-L", l.lib_dir, sub);
    d.rules_opt = make_dir_option("-d", l.rules_dir, sub);
    add_exec_dir(l.program_dir, sub, "");
    add_exec_dir(l.program_dir, "", "");
    add_exec_dir("/bin", "", "");
}

void list_search_entries()
{
    const std::vector<std::string>& entries = directories.exec_prefixes;
    for (size_t k = 0; k < entries.size(); k++)
        std::fprintf(stderr, MSG_PATH_ENTRY, (int)k, candidate(entries[k], "").c_str());
}

bool find_program(const std::string& name, std::string& path)
{
    auto known = found_programs.find(name);
    if (known == found_programs.end()) {
        const std::vector<std::string>& entries = directories.exec_prefixes;
        entry_states.resize(entries.size(), ENTRY_UNKNOWN);
        std::string at;
        for (size_t k = 0; k < entries.size(); k++) {
            entry_state& state = entry_states[k];
            if (state == ENTRY_UNKNOWN) {
                std::string dir = candidate(entries[k], "");
                bool is_dir_entry = !dir.empty() && plat_is_separator(dir.back());
                state = is_dir_entry && !plat_file_exists(dir) ? ENTRY_ABSENT : ENTRY_SEARCHED;
            }
            if (state == ENTRY_ABSENT) continue;
            std::string c = candidate(entries[k], name);
            if (plat_file_exists(c)) {
                at = c;
                break;
            }
        }
        known = found_programs.emplace(name, at).first;
    }
    if (known->second.empty()) return false;
    path = known->second;
    return true;
}
