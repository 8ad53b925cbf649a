// One run of the driver, from reading the command line to the exit status.
#include <new>

#include "driver.h"
#include "messages.h"
#include "platform.h"

namespace {

void out_of_memory()
{
    fatal(MSG_NO_MEMORY);
}

// Every allocation of the driver that fails ends the run with the same message.
void install_memory_handler()
{
    std::set_new_handler(out_of_memory);
}

}  // namespace

int vek_main(int argc, char** argv)
{
    const driver_settings& s = settings;
    install_memory_handler();
    plat_catch_interrupts();
    parse_command_line(argc, argv);
    check_linker_options();
    resolve_prefix();
    setup_directories();
    if (s.verbose >= VERBOSE_LIST) list_search_entries();

    run_passes();
    if (s.do_link && run.error_count == 0) run_link();
    remove_temps();
    finish_dependency_files();
    return run.error_count > 0 ? 1 : 0;
}
