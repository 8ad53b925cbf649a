// The installation prefix, the option texts naming the default include, library and
// optimizer-rules directories, and the search entries made from the prefix.
#include <cctype>

#include "driver.h"

void add_exec_dir(const std::string& a, const std::string& b, const std::string& c)
{
    std::string dir = settings.prefix + a + b + c;
    if (dir.size() > 1 && dir.back() != '/') dir += '/';
    add_exec_prefix(dir);
}

std::string make_dir_option(const std::string& opt, const std::string& dir,
                            const std::string& sub)
{
    return opt + settings.prefix + dir + sub;
}

// An explicit prefix wins; otherwise a driver installed as <prefix>\BIN\<name> gives
// <prefix>.  Only the separator '\' is looked at, so a driver installed under a '/' path
// has an empty prefix and finds the host's own directories (/usr/include, /lib, /bin).
void resolve_prefix()
{
    driver_settings& s = settings;
    if (s.prefix_setting.size() >= 2) {
        s.prefix = s.prefix_setting;
        return;
    }
    const std::string& path = s.prog_name;
    size_t slash = path.rfind('\\');
    if (slash == std::string::npos || slash < 5) return;
    static const char BIN[] = "\\BIN";
    for (int k = 0; k < 4; k++)
        if (std::toupper((unsigned char)path[slash - 4 + k]) != BIN[k]) return;
    s.prefix = path.substr(0, slash - 4);
}

void setup_directories()
{
    driver_settings& s = settings;
    const std::string& sub = s.lib_subdir;
    if (s.prefix_setting.size() >= 2) {
        // Layout A: an installation of its own under the prefix.
        s.include_opt = make_dir_option("-I", "/lib/vek/include", "");
        s.libdir_opt = make_dir_option("-L", "/lib/vek", sub);
        s.rules_opt = make_dir_option("-d", "/lib/vek", sub);
        add_exec_dir("/lib/vek", sub, "");
        add_exec_dir("/lib/vek", "", "");
    } else if (s.prefix_setting == "/") {
        // Layout B: a system-style tree under the prefix.
        s.include_opt = make_dir_option("-I", "/usr/include", "");
        s.libdir_opt = make_dir_option("-L", "/lib", sub);
        s.rules_opt = make_dir_option("-d", "/lib", sub);
        add_exec_dir("/lib", sub, "");
        add_exec_dir("/lib", "", "");
    } else {
        // Layout C: the driver's own tree.
        s.include_opt = make_dir_option("-I", "/include", "");
        s.libdir_opt = make_dir_option("-L", "/lib", sub);
        s.rules_opt = make_dir_option("-d", "/lib/vek", sub);
        add_exec_dir("/lib/vek", sub, "");
        add_exec_dir("/lib/vek", "", "");
    }
    add_exec_dir("/bin", "", "");
}
