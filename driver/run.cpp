// One run of the driver, from reading the command line to the exit status.
#include <cstdio>

#include "driver.h"
#include "platform.h"

int vek_main(int argc, char** argv)
{
    driver_settings& s = settings;
    s.prog_name = plat_program_path(argc > 0 ? argv[0] : "");
    install_memory_handler();
    plat_catch_interrupts();
    std::string value;
    if (plat_get_env("VEK_PREFIX", value)) s.prefix_setting = value;

    parse_command_line(argc, argv);
    check_linker_options();
    resolve_prefix();
    setup_directories();
    if (s.verbose >= 2) list_search_entries();

    run_passes();
    if (s.do_link && s.error_count == 0) run_link();
    remove_temps();
    return s.error_count > 0 ? 1 : 0;
}
