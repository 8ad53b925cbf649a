// The model table: what each -M letter sets; and the target table: what each code family runs
// and hands its passes and its linker.  The model set-up applies the model's row and the
// settings that follow from its code family.
#include <cstring>

#include "driver.h"
#include "driver_names.h"
#include "messages.h"

namespace {

// Indexed by TARGET_*.  Each row gives, line by line: preprocessor, preprocessing compiler,
// compiler, whether it takes -o, one run; optimizer, rule file, level hint, level rule file;
// assembler, its extra flag, partial link, own passes, target flag; linker, own linker, host
// linker, -i, float library, library subdirectory.
const code_family TARGETS[] = {
    // TARGET_8086
    {PASS_CPP, PASS_CC1, PASS_CC1, true, true,
     PASS_PEEPR, "rules.86", "-huse16 %c86", "rules.%c86",
     PASS_KALV, nullptr, false, true, "-0",
     PASS_BRUN, true, false, true, true, ""},
    // TARGET_386
    {PASS_CPP, PASS_CC1, PASS_CC1, true, true,
     PASS_PEEPR, "rules.386", nullptr, "rules.lv_%c",
     PASS_KALV, nullptr, false, true, "-3",
     PASS_BRUN, true, false, false, false, "/i386"},
    // TARGET_386_GCC
    {PASS_CPP, PASS_CC1, PASS_CC1, true, true,
     PASS_PEEPR, "rules.386", nullptr, "rules.lv_%c",
     PASS_KALV, nullptr, true, true, "-3",
     PASS_GCC, false, true, false, false, ""},
    // TARGET_VANC
    {PASS_CPP, PASS_CC1, PASS_VANC, false, false,
     PASS_PEEPR, "rules.mid", nullptr, "rules.lv_%c",
     PASS_HOST_AS, "-j", false, true, nullptr,
     PASS_HOST_LD, false, false, false, false, ""},
    // TARGET_6809
    {PASS_CPP, PASS_CC1, PASS_CC1, true, true,
     PASS_PEEPR, "rules.6809", nullptr, "rules.lv_%c",
     PASS_KALVM, nullptr, false, true, nullptr,
     PASS_BRUNM, false, false, false, false, "/m09"},
    // TARGET_HOST
    {PASS_HOST_CPP, nullptr, PASS_HOST_CC1, false, false,
     PASS_HOST_OPT, "rules.mid", nullptr, "rules.lv_%c",
     PASS_HOST_AS, nullptr, false, false, nullptr,
     PASS_HOST_LD, false, false, false, false, ""},
};

static_assert(sizeof TARGETS / sizeof TARGETS[0] == TARGET_COUNT, "a row per code family");

constexpr int KEEP_TARGET = -1;

// A new model touches four files: its row in MODELS below; its letter, at the same place, in
// MODEL_LETTERS (common/driver_names.h); the letter list of MSG_BAD_MODEL (messages.h), which
// a check below holds to MODEL_LETTERS; and, for a new code family, a TARGET_* in driver.h
// with its row in TARGETS above.  A new pass program is a PASS_* in driver_names, listed in
// PASS_PROGRAMS, and a new linker is listed in PASS_LINKERS there too, which the stand-in
// passes read.

// One row of the model table; its letter is the one at its place in MODEL_LETTERS.
struct model_row {
    int target;                    // KEEP_TARGET: keep what the letters 0 and 3 chose
    const char* macros[2];         // put at the front of the pass options, in this order
    const char* libc;              // nullptr: libc_opt keeps its value
    const char* compiler_opts[2];  // for the C passes
    const char* link_opts[2];      // for the linker, when linking
    const char* linked_libc;       // the C library when linking; nullptr: `libc`
    const char* startup;           // for the linker, linking or not
    const char* exec_prefix;       // added to the program search list
    bool host_defaults;            // the host's tools know their own directories and start-up:
                                   // sets no_default_include, no_default_libdir, no_linker_c0
};

const model_row MODELS[] = {
    // n
    {KEEP_TARGET, {"-D__ELKS__", "-D__unix__"}, "-lc",
     {}, {}, nullptr, nullptr, nullptr, false},
    // f
    {KEEP_TARGET, {"-D__ELKS__", "-D__unix__"}, "-lc_f",
     {"-c", "-f"}, {}, nullptr, nullptr, nullptr, false},
    // c
    {KEEP_TARGET, {"-D__ELKS__", "-D__unix__"}, "-lc",
     {"-c"}, {}, nullptr, nullptr, nullptr, false},
    // s
    {KEEP_TARGET, {"-D__STANDALONE__", nullptr}, "-lc_s",
     {}, {}, nullptr, nullptr, nullptr, false},
    // d
    {KEEP_TARGET, {"-D__MSDOS__", nullptr}, nullptr,
     {}, {"-d", "-T100"}, "-ldos", nullptr, nullptr, false},
    // l
    {TARGET_386, {"-D__linux__", "-D__unix__"}, "-lc",
     {}, {"-N"}, nullptr, nullptr, nullptr, false},
    // g
    {TARGET_386_GCC, {"-D__linux__", "-D__unix__"}, nullptr,
     {}, {}, nullptr, nullptr, "/usr/bin/i386-uclibc-", false},
    // 8
    {TARGET_VANC, {"-D__vanc__", "-D__unix__"}, nullptr,
     {}, {}, nullptr, nullptr, nullptr, false},
    // 9
    {TARGET_6809, {"-D__6809__", nullptr}, nullptr,
     {}, {}, nullptr, nullptr, nullptr, false},
    // 0
    {TARGET_HOST, {nullptr, nullptr}, nullptr,
     {}, {}, nullptr, "/lib/crt0.o", nullptr, true},
};

static_assert(sizeof MODELS / sizeof MODELS[0] == MODEL_COUNT, "a row per model letter");

// Does the message's list "x,y,...,z" at its end name the model letters, in their order?
constexpr bool lists_the_letters(const char* message)
{
    size_t end = 0;
    while (message[end]) end++;
    size_t at = end - (2 * MODEL_COUNT - 1);
    for (size_t k = 0; k < MODEL_COUNT; k++)
        if (message[at + 2 * k] != MODEL_LETTERS[k] ||
            (k + 1 < MODEL_COUNT && message[at + 2 * k + 1] != ','))
            return false;
    return message[at - 1] == ' ';
}
static_assert(lists_the_letters(MSG_BAD_MODEL), "the message names every model letter");

// Adds a row's options, those that are set, in their order.
void add_options(const char* const (&texts)[2], void (*add)(const std::string& text))
{
    for (const char* text : texts)
        if (text) add(text);
}

}  // namespace

const code_family& family()
{
    return TARGETS[settings.target];
}

void set_model(driver_settings& s)
{
    if (!s.model) s.model = MODEL_DEFAULT;

    const char* letter = std::strchr(MODEL_LETTERS, s.model);
    if (!letter) fatal(MSG_BAD_MODEL);
    const model_row* row = &MODELS[letter - MODEL_LETTERS];

    if (row->target != KEEP_TARGET) s.target = row->target;
    for (int k = 1; k >= 0; k--)
        if (row->macros[k]) add_macro_at_front(row->macros[k]);
    if (row->libc) s.libc_opt = row->libc;
    add_options(row->compiler_opts, add_c_option);
    if (s.do_link) {
        add_options(row->link_opts, add_linker_option);
        if (row->linked_libc) s.libc_opt = row->linked_libc;
    }
    if (row->startup) add_linker_option(row->startup);
    if (row->exec_prefix) add_exec_prefix(row->exec_prefix);
    if (row->host_defaults) s.no_default_include = s.no_default_libdir = s.no_linker_c0 = true;

    // What follows from the code family, whether the model or the letters 0 and 3 chose it.
    const code_family& f = TARGETS[s.target];
    if (f.float_lib) {
        if (s.float_libc)
            s.libc_opt += "+f";
        else
            add_preprocessor_option("-D__HAS_NO_FLOATS__");
    }
    s.lib_subdir = f.lib_subdir;
}
