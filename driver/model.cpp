// The model table: what each -M letter sets, and the settings that follow from the model.
#include <cstdio>

#include "driver.h"
#include "messages.h"

namespace {

constexpr int KEEP_TARGET = -1;

// One row of the model table.
struct model_row {
    char letter;
    int target;                 // KEEP_TARGET: keep what the letters 0 and 3 chose
    const char* macros[2];      // put at the front of the pass options, in this order
    const char* libc;           // nullptr: unchanged
};

const model_row MODELS[] = {
    {'n', KEEP_TARGET, {"-D__ELKS__", "-D__unix__"}, "-lc"},
    {'f', KEEP_TARGET, {"-D__ELKS__", "-D__unix__"}, "-lc_f"},
    {'c', KEEP_TARGET, {"-D__ELKS__", "-D__unix__"}, "-lc"},
    {'s', KEEP_TARGET, {"-D__STANDALONE__", nullptr}, "-lc_s"},
    {'d', KEEP_TARGET, {"-D__MSDOS__", nullptr}, nullptr},
    {'l', TARGET_386, {"-D__linux__", "-D__unix__"}, "-lc"},
    {'g', TARGET_386_GCC, {"-D__linux__", "-D__unix__"}, nullptr},
    {'8', TARGET_VANC, {"-D__vanc__", "-D__unix__"}, nullptr},
    {'9', TARGET_6809, {"-D__6809__", nullptr}, nullptr},
    {'0', TARGET_HOST, {nullptr, nullptr}, nullptr},
};

}  // namespace

void set_model()
{
    driver_settings& s = settings;
    if (!s.model) s.model = '9';

    const model_row* row = nullptr;
    for (const model_row& m : MODELS)
        if (m.letter == s.model) row = &m;
    if (!row) fatal(MSG_BAD_MODEL);

    if (row->target != KEEP_TARGET) s.target = row->target;
    for (int k = 1; k >= 0; k--)
        if (row->macros[k]) prepend_option(row->macros[k], 'p');
    if (row->libc) s.libc_opt = row->libc;

    switch (s.model) {
    case 'f':
        append_option("-c", 'C');
        append_option("-f", 'C');
        break;
    case 'c': append_option("-c", 'C'); break;
    case 'd':
        if (s.do_link) {
            append_option("-d", 'l');
            append_option("-T100", 'l');
            s.libc_opt = "-ldos";
        }
        break;
    case 'l':
        if (s.do_link) append_option("-N", 'l');
        break;
    case 'g': add_exec_prefix("/usr/bin/i386-uclibc-"); break;
    case '0':
        append_option("/lib/crt0.o", 'l');
        s.opt_I = s.opt_L = s.opt_x = 1;
        break;
    }

    if (s.optimize) {
        append_option("-O", 'C');
        append_option("-O", 'a');
    }
    if (s.target == TARGET_8086) {
        if (s.opt_f)
            s.libc_opt = concat(s.libc_opt, "+f");
        else
            append_option("-D__HAS_NO_FLOATS__", 'p');
    }
    if (s.target == TARGET_386) s.lib_subdir = "/i386";
    if (s.target == TARGET_6809) s.lib_subdir = "/m09";

    char version[64];
    std::snprintf(version, sizeof version, "-D__VEK_VERSION__=0x%02x%02x%02xL",
                  VEK_VERSION_MAJOR, VEK_VERSION_MINOR, VEK_VERSION_PATCH);
    append_option(version, 'p');
}
