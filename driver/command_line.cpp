// Reading the command line into the settings record, the input list and the pass options;
// the checks of the combination; the model set-up.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "driver.h"
#include "platform.h"

driver_settings settings;
std::vector<input_file> input_files;
std::vector<pass_option> pass_options;

void usage(bool bad_argument)
{
    const char* name = settings.prog_name.c_str();
    if (settings.verbose) {
        // A version request; a command line with a bad argument still fails.
        std::printf(MSG_VERSION, name, VEK_VERSION_TEXT);
        std::printf(MSG_USAGE, name);
        std::exit(bad_argument ? 1 : 0);
    }
    std::fprintf(stderr, MSG_USAGE, name);
    std::exit(1);
}

void fatal(const char* message)
{
    std::fprintf(stderr, MSG_FATAL, settings.prog_name.c_str(), message);
    std::exit(1);
}

std::string concat(const std::string& a, const std::string& b)
{
    return a + b;
}

void add_input(const std::string& name, char kind)
{
    input_file f;
    f.name = name;
    f.file = name;
    f.base = name;
    if (kind) {
        f.kind = kind;
    } else {
        // A suffix of exactly one character gives the kind; anything else is for the linker.
        size_t dot = name.rfind('.');
        if (dot != std::string::npos && name.size() >= 2 && dot == name.size() - 2) {
            f.kind = name.back();
            f.base = name.substr(0, dot);
        } else {
            f.kind = 'o';
        }
    }
    input_files.push_back(f);
}

void append_option(const std::string& text, char pass)
{
    pass_options.push_back(pass_option{text, pass});
}

void prepend_option(const std::string& text, char pass)
{
    pass_options.insert(pass_options.begin(), pass_option{text, pass});
}

void add_exec_prefix(const std::string& text)
{
    if (text.empty()) return;
    for (const std::string& e : settings.exec_prefixes)
        if (e == text) return;
    if ((int)settings.exec_prefixes.size() >= MAX_EXEC_PREFIXES) fatal(MSG_TOO_MANY_B);
    settings.exec_prefixes.push_back(text);
}

namespace {

// Options that take a value, attached (-Xvalue) or in the next argument (-X value).
const char VALUE_OPTIONS[] = "ABCDILMOPQTUXaotu";
// Two-character arguments with these letters are flag groups, not options missing a value.
const char FLAG_WHEN_BARE[] = "ILMOPQa";

bool is_one_of(char c, const char* set)
{
    return c != 0 && std::strchr(set, c) != nullptr;
}

void stop_option(bool compile, bool assemble)
{
    if (!compile) settings.do_compile = false;
    if (!assemble) settings.do_assemble = false;
    settings.do_link = false;
    settings.stop_count++;
}

// Applies one flag letter; false when the letter is not in the letter table.
bool apply_letter(char c)
{
    driver_settings& s = settings;
    switch (c) {
    case '0': s.target = 0; break;
    case '3': s.target = 1; break;
    case '7': s.opt_7++; break;
    case 'E': stop_option(false, false); break;
    case 'G': s.model = 'g'; break;
    case 'I': s.opt_I++; break;
    case 'L': s.opt_L++; break;
    case 'O': s.optimize = true; break;
    case 'P':
        append_option("-P", 'p');
        stop_option(false, false);
        break;
    case 'S': stop_option(true, false); break;
    case 'V': s.opt_V++; break;
    case 'W': s.opt_W++; break;
    case 'c': stop_option(true, true); break;
    case 'e': s.opt_e++; break;
    case 'f': s.opt_f++; break;
    case 'g': case 'p': case 'w': break;
    case 'i': s.opt_i++; break;
    case 'v': s.verbose++; break;
    case 'x': s.opt_x++; break;
    default: return false;
    }
    return true;
}

// A group of flag letters; an unknown first letter makes the argument a linker input.
void apply_flag_group(const std::string& arg)
{
    for (size_t k = 1; k < arg.size(); k++) {
        if (apply_letter(arg[k])) continue;
        if (k == 1) {
            add_input(arg, 'o');
            return;
        }
        usage(true);
    }
}

// Applies an option that takes a value.  `detached` is set when the value came from the
// next argument.
void apply_value_option(const std::string& arg, const std::string& value, bool detached)
{
    driver_settings& s = settings;
    switch (arg[1]) {
    case 'A': append_option(value, 'a'); break;
    case 'B': add_exec_prefix(value); break;
    case 'C': append_option(value, 'c'); break;
    case 'D':
    case 'U':
        // -D NAME hands the preprocessor -DNAME, so the definition is not lost.
        append_option(detached ? arg + value : arg, 'p');
        break;
    case 'I': append_option(arg, 'p'); break;
    case 'L': append_option(arg, 'l'); break;
    case 'M':
        if (value[0] == '/')
            s.prefix_setting = value;
        else if (value.size() > 1)
            usage(true);
        else if (value == "-")
            s.prefix_setting.clear();
        else
            s.model = value[0];
        break;
    case 'O':
        s.optimize = true;
        if (value.size() == 1 && value[0] >= '1' && value[0] <= '9')
            s.opt_level = value[0];
        else if (value[0] == '-')
            append_option(value, 'o');
        else
            append_option("rules." + value, 'o');
        break;
    case 'P': append_option(value, 'p'); break;
    case 'Q': append_option(arg, 'c'); break;
    case 'T': s.temp_dir = concat(value, "/"); break;
    case 'X': append_option(value, 'l'); break;
    case 'a':
        if (arg != "-ansi") usage(true);
        s.ansi = true;
        prepend_option("-D__STDC__", 'p');
        break;
    case 'o':
        s.has_output = true;
        s.output_name = value;
        s.output_count++;
        break;
    case 't':
        append_option("-t", 'a');
        append_option(value, 'a');
        break;
    case 'u': append_option(value, 'u'); break;
    }
}

void out_of_memory()
{
    fatal(MSG_NO_MEMORY);
}

}  // namespace

void install_memory_handler()
{
    // Every allocation of the driver that fails ends the run with the same message.
    std::set_new_handler(out_of_memory);
}

void parse_command_line(int argc, char** argv)
{
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (arg.empty() || arg[0] != '-') {
            add_input(arg, 0);
            input_files.back().named = true;
            settings.input_count++;
            continue;
        }
        if (arg.size() == 1) {
            add_input(arg, 'o');
            continue;
        }

        std::string value;
        bool detached = false, missing = false;
        if (arg.size() > 2) {
            value = arg.substr(2);
        } else if (i + 1 < argc) {
            value = argv[i + 1];
            detached = true;
        } else {
            value = "ERROR";
            missing = true;
        }

        if (arg.size() == 2 && is_one_of(arg[1], FLAG_WHEN_BARE)) {
            apply_flag_group(arg);
        } else if (is_one_of(arg[1], VALUE_OPTIONS)) {
            apply_value_option(arg, value, detached);
            if (detached) i++;
            if (missing) fatal(MSG_NO_VALUE);
        } else {
            apply_flag_group(arg);
        }
    }

    if (settings.stop_count > 1) fatal(MSG_ONE_STOP);
    if (settings.output_count > 1) fatal(MSG_ONE_OUTPUT);
    if (settings.input_count == 0) usage();
    if (settings.has_output && settings.input_count != 1 && !settings.do_link)
        fatal(MSG_ONE_INPUT);

    std::string exec_prefix;
    if (plat_get_env("VEK_EXEC_PREFIX", exec_prefix)) add_exec_prefix(exec_prefix);

    set_model();
}

namespace {

// One row of the model table.
struct model_row {
    char letter;
    int target;                 // -1: keep what the letters 0 and 3 chose
    const char* macros[2];      // put at the front of the pass options, in this order
    const char* libc;           // nullptr: unchanged
};

const model_row MODELS[] = {
    {'n', -1, {"-D__ELKS__", "-D__unix__"}, "-lc"},
    {'f', -1, {"-D__ELKS__", "-D__unix__"}, "-lc_f"},
    {'c', -1, {"-D__ELKS__", "-D__unix__"}, "-lc"},
    {'s', -1, {"-D__STANDALONE__", nullptr}, "-lc_s"},
    {'d', -1, {"-D__MSDOS__", nullptr}, nullptr},
    {'l', 1, {"-D__linux__", "-D__unix__"}, "-lc"},
    {'g', 2, {"-D__linux__", "-D__unix__"}, nullptr},
    {'8', 3, {"-D__vanc__", "-D__unix__"}, nullptr},
    {'9', 4, {"-D__6809__", nullptr}, nullptr},
    {'0', 5, {nullptr, nullptr}, nullptr},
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

    if (row->target >= 0) s.target = row->target;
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
    if (s.target == 0) {
        if (s.opt_f)
            s.libc_opt = concat(s.libc_opt, "+f");
        else
            append_option("-D__HAS_NO_FLOATS__", 'p');
    }
    if (s.target == 1) s.lib_subdir = "/i386";
    if (s.target == 4) s.lib_subdir = "/m09";

    char version[64];
    std::snprintf(version, sizeof version, "-D__VEK_VERSION__=0x%02x%02x%02xL",
                  VEK_VERSION_MAJOR, VEK_VERSION_MINOR, VEK_VERSION_PATCH);
    append_option(version, 'p');
}
