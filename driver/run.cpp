// One run of the driver, from reading the command line to the exit status, and the removal
// of the temporary files.
#include <cstdio>

#include "driver.h"
#include "platform.h"

std::string temp_name(int n)
{
    char text[32];
    std::snprintf(text, sizeof text, "$$%05d$", n);
    return settings.temp_dir + text;
}

// Removes every temporary name handed out.  After a failed pass some were never written:
// their removal fails silently at normal verbosity, but still counts as an error.
void remove_temps()
{
    driver_settings& s = settings;
    for (int n = 0; n < s.temp_count; n++) {
        std::string name = temp_name(n);
        // A file named on the command line, or the output asked for with -o, is never a
        // temporary file of ours, whatever its name.
        if (is_named_input(name)) continue;
        if (s.has_output && same_file(s.output_name, name)) continue;
        if (s.verbose >= 2) std::fprintf(stderr, MSG_RM, name.c_str());
        if (s.verbose >= 3) continue;  // a dry run made none
        if (plat_remove_file(name)) continue;
        if (s.error_count == 0 || s.verbose >= 2)
            std::fprintf(stderr, MSG_UNLINK_FAILED, name.c_str());
        s.error_count++;
    }
}

int vek_main(int argc, char** argv)
{
    driver_settings& s = settings;
    s.prog_name = plat_program_path(argc > 0 ? argv[0] : "");
    install_memory_handler();
    std::string value;
    if (plat_get_env("VEK_PREFIX", value)) s.prefix_setting = value;

    parse_command_line(argc, argv);
    check_linker_options();
    resolve_prefix();
    setup_directories();
    if (s.verbose >= 2) start_command("");

    run_passes();
    if (s.do_link && s.error_count == 0) run_link();
    remove_temps();
    return s.error_count > 0 ? 1 : 0;
}
