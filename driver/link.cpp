// The link step: the checks of everything destined for the linker, and the link command of
// the target.
#include <cstdio>

#include "driver.h"
#include "messages.h"

namespace {

// Linker options by the character after the '-'.
const char LINK_VALUE_OPTIONS[] = "CDHLOTlo";  // anything may follow the letter
const char LINK_FLAG_OPTIONS[] = "03MNcdimstyz";  // alone, or followed by '-'

// Warns about one text destined for the linker: an option it does not know, or one that no
// link will use.
void check_linker_arg(const std::string& text)
{
    if (text.empty() || text[0] != '-') return;
    char c = text.size() > 1 ? text[1] : 0;
    bool known = is_one_of(c, LINK_VALUE_OPTIONS) ||
                 (is_one_of(c, LINK_FLAG_OPTIONS) && (text.size() == 2 || text[2] == '-'));
    if (known) {
        if (!settings.do_link) std::fprintf(stderr, MSG_LINK_UNUSED, text.c_str());
    } else if (settings.do_link) {
        std::fprintf(stderr, MSG_LINK_UNKNOWN, text.c_str());
    } else {
        std::fprintf(stderr, MSG_NOT_RECOGNISED, text.c_str());
    }
}

}  // namespace

void check_linker_options()
{
    const driver_settings& s = settings;
    if (!family().own_linker) return;
    for (const pass_option& o : pass_options)
        if (o.pass == FOR_LINKER) check_linker_arg(o.text);
    for (const input_file& f : input_files) check_linker_arg(f.file);
    if (s.do_link) return;
    if (s.no_linker_i) std::fputs(MSG_I_UNUSED, stderr);
    if (s.no_linker_c0) std::fputs(MSG_X_UNUSED, stderr);
    if (s.no_default_libdir) std::fputs(MSG_L_UNUSED, stderr);
}

void run_link()
{
    const driver_settings& s = settings;
    const code_family& f = family();
    start_command(f.linker);
    if (s.has_output) {
        add_arg("-o");
        add_arg(s.output_name);
        set_command_output(s.output_name);
    }
    if (f.own_linker) add_arg("-y");
    add_pass_options(FOR_LINKER);
    if (f.host_linker) {
        add_arg("--static");
    } else {
        if (f.link_i && !s.no_linker_i) add_arg("-i");
        if (!s.no_default_libdir) add_arg(dirs.libdir_opt);
        add_target_flag();
        if (!s.no_linker_c0) add_arg("-C0");
    }
    for (const input_file& f : input_files) add_arg(f.file);
    if (!f.host_linker) add_arg(s.libc_opt);
    run_command(nullptr);
}
