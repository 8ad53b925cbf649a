// The model table: what each -M letter sets; and the target table: what each code family runs
// and hands its passes and its linker.  The model set-up applies the model's row and the
// settings that follow from its code family.
#include <cstdio>

#include "driver.h"
#include "messages.h"

namespace {

const char* const CPP = "vek-cpp.exe";
const char* const CC1 = "vek-cc1.exe";

// Indexed by TARGET_*.  Each row gives, line by line: preprocessor, preprocessing compiler,
// compiler, whether it takes -o, one run; optimizer, rule file, level hint, level rule file;
// assembler, its extra flag, partial link, own passes, target flag; linker, own linker, host
// linker, -i, float library, library subdirectory.
const code_family TARGETS[] = {
    // TARGET_8086
    {CPP, CC1, CC1, true, true,
     "peepr.exe", "rules.86", "-huse16 %c86", "rules.%c86",
     "kalv.exe", nullptr, false, true, "-0",
     "brun.exe", true, false, true, true, ""},
    // TARGET_386
    {CPP, CC1, CC1, true, true,
     "peepr.exe", "rules.386", nullptr, "rules.lv_%c",
     "kalv.exe", nullptr, false, true, "-3",
     "brun.exe", true, false, false, false, "/i386"},
    // TARGET_386_GCC
    {CPP, CC1, CC1, true, true,
     "peepr.exe", "rules.386", nullptr, "rules.lv_%c",
     "kalv.exe", nullptr, true, true, "-3",
     "gcc", false, true, false, false, ""},
    // TARGET_VANC
    {CPP, CC1, "vanc.exe", false, false,
     "peepr.exe", "rules.mid", nullptr, "rules.lv_%c",
     "as.exe", "-j", false, true, nullptr,
     "ld.exe", false, false, false, false, ""},
    // TARGET_6809
    {CPP, CC1, CC1, true, true,
     "peepr.exe", "rules.6809", nullptr, "rules.lv_%c",
     "kalvm.exe", nullptr, false, true, nullptr,
     "brunm.exe", false, false, false, false, "/m09"},
    // TARGET_HOST
    {"cpp.exe", nullptr, "cc1.exe", false, false,
     "opt.exe", "rules.mid", nullptr, "rules.lv_%c",
     "as.exe", nullptr, false, false, nullptr,
     "ld.exe", false, false, false, false, ""},
};

static_assert(sizeof TARGETS / sizeof TARGETS[0] == TARGET_HOST + 1, "a row per code family");

constexpr int KEEP_TARGET = -1;

// One row of the model table.
struct model_row {
    char letter;
    int target;                    // KEEP_TARGET: keep what the letters 0 and 3 chose
    const char* macros[2];         // put at the front of the pass options, in this order
    const char* libc;              // nullptr: libc_opt keeps its value
    const char* compiler_opts[2];  // appended for pass C
    const char* link_opts[2];      // appended for pass l when linking
    const char* linked_libc;       // the C library when linking; nullptr: `libc`
    const char* startup;           // appended for pass l, linking or not
    const char* exec_prefix;       // added to the program search list
    bool host_defaults;            // the host's tools know their own directories and start-up:
                                   // opt_I, opt_L and opt_x are set
};

const model_row MODELS[] = {
    {'n', KEEP_TARGET, {"-D__ELKS__", "-D__unix__"}, "-lc",
     {}, {}, nullptr, nullptr, nullptr, false},
    {'f', KEEP_TARGET, {"-D__ELKS__", "-D__unix__"}, "-lc_f",
     {"-c", "-f"}, {}, nullptr, nullptr, nullptr, false},
    {'c', KEEP_TARGET, {"-D__ELKS__", "-D__unix__"}, "-lc",
     {"-c"}, {}, nullptr, nullptr, nullptr, false},
    {'s', KEEP_TARGET, {"-D__STANDALONE__", nullptr}, "-lc_s",
     {}, {}, nullptr, nullptr, nullptr, false},
    {'d', KEEP_TARGET, {"-D__MSDOS__", nullptr}, nullptr,
     {}, {"-d", "-T100"}, "-ldos", nullptr, nullptr, false},
    {'l', TARGET_386, {"-D__linux__", "-D__unix__"}, "-lc",
     {}, {"-N"}, nullptr, nullptr, nullptr, false},
    {'g', TARGET_386_GCC, {"-D__linux__", "-D__unix__"}, nullptr,
     {}, {}, nullptr, nullptr, "/usr/bin/i386-uclibc-", false},
    {'8', TARGET_VANC, {"-D__vanc__", "-D__unix__"}, nullptr,
     {}, {}, nullptr, nullptr, nullptr, false},
    {'9', TARGET_6809, {"-D__6809__", nullptr}, nullptr,
     {}, {}, nullptr, nullptr, nullptr, false},
    {'0', TARGET_HOST, {nullptr, nullptr}, nullptr,
     {}, {}, nullptr, "/lib/crt0.o", nullptr, true},
};

void append_options(const char* const (&texts)[2], char pass)
{
    for (const char* text : texts)
        if (text) append_option(text, pass);
}

}  // namespace

const code_family& family()
{
    return TARGETS[settings.target];
}

void set_model(driver_settings& s)
{
    if (!s.model) s.model = '9';

    const model_row* row = nullptr;
    for (const model_row& m : MODELS)
        if (m.letter == s.model) row = &m;
    if (!row) fatal(MSG_BAD_MODEL);

    if (row->target != KEEP_TARGET) s.target = row->target;
    for (int k = 1; k >= 0; k--)
        if (row->macros[k]) prepend_option(row->macros[k], 'p');
    if (row->libc) s.libc_opt = row->libc;
    append_options(row->compiler_opts, 'C');
    if (s.do_link) {
        append_options(row->link_opts, 'l');
        if (row->linked_libc) s.libc_opt = row->linked_libc;
    }
    if (row->startup) append_option(row->startup, 'l');
    if (row->exec_prefix) add_exec_prefix(row->exec_prefix);
    if (row->host_defaults) s.opt_I = s.opt_L = s.opt_x = 1;

    if (s.optimize) {
        append_option("-O", 'C');
        append_option("-O", 'a');
    }
    const code_family& f = family();
    if (f.float_lib) {
        if (s.opt_f)
            s.libc_opt += "+f";
        else
            append_option("-D__HAS_NO_FLOATS__", 'p');
    }
    s.lib_subdir = f.lib_subdir;

    char version[64];
    std::snprintf(version, sizeof version, "-D__VEK_VERSION__=0x%02x%02x%02xL",
                  VEK_VERSION_MAJOR, VEK_VERSION_MINOR, VEK_VERSION_PATCH);
    append_option(version, 'p');
}
