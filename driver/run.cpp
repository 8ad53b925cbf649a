// One run of the driver, from reading the command line to the exit status.
#include <cstdio>

#include "driver.h"
#include "platform.h"

int vek_main(int argc, char** argv)
{
    const driver_settings& s = settings;
    install_memory_handler();
    plat_catch_interrupts();
    parse_command_line(argc, argv);
    check_linker_options();
    resolve_prefix();
    setup_directories();
    if (s.verbose >= 2) list_search_entries();

    run_passes();
    if (s.do_link && run.error_count == 0) run_link();
    remove_temps();
    return run.error_count > 0 ? 1 : 0;
}
