// Reading the driver's own path, VEK_PREFIX and the command line into the settings record, the
// input list and the pass options, by the letter tables below; the checks of the combination.
#include <cstdio>
#include <cstring>

#include "driver.h"
#include "driver_names.h"
#include "messages.h"
#include "platform.h"

namespace {

driver_settings options;  // the record this parser fills

// Adds an input of the kind given, or with kind 0 of the kind its suffix names.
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
            f.kind = KIND_LINKER_INPUT;
        }
    }
    input_files.push_back(f);
}

// Options that take a value, attached (-Xvalue) or in the next argument (-X value).
const char VALUE_OPTIONS[] = "ABCDILMOPQTUXaotu";
// Two-character arguments with these letters are flag groups, not options missing a value.
const char FLAG_WHEN_BARE[] = "ILMOPQa";

void stop_option(bool compile, bool assemble)
{
    if (!compile) options.do_compile = false;
    if (!assemble) options.do_assemble = false;
    options.do_link = false;
    options.stop_count++;
}

// Applies one flag letter; false when the letter is not in the letter table.
bool apply_letter(char c)
{
    driver_settings& s = options;
    switch (c) {
    case '0': s.target = TARGET_8086; break;
    case '3': s.target = TARGET_386; break;
    case '7': s.compiler_gets_7 = true; break;
    case 'E': stop_option(false, false); break;
    case 'G': s.model = MODEL_GCC; break;
    case 'I': s.no_default_include = true; break;
    case 'L': s.no_default_libdir = true; break;
    case 'O': s.optimize = true; break;
    case 'P':
        add_preprocessor_option("-P");
        stop_option(false, false);
        break;
    case 'S': stop_option(true, false); break;
    case 'V': s.name_each_input = true; break;
    case 'W': s.assembler_w_minus = true; break;
    case 'c': stop_option(true, true); break;
    case 'e': s.compiler_as_cpp++; break;
    case 'f': s.float_libc = true; break;
    case 'g': case 'p': case 'w': break;
    case 'i': s.no_linker_i = true; break;
    case 'v': s.verbose++; break;
    case 'x': s.no_linker_c0 = true; break;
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
            add_input(arg, KIND_LINKER_INPUT);
            return;
        }
        usage(true);
    }
}

// Applies an option that takes a value.  `detached` is set when the value came from the
// next argument.
void apply_value_option(const std::string& arg, const std::string& value, bool detached)
{
    driver_settings& s = options;
    switch (arg[1]) {
    case 'A': add_assembler_option(value); break;
    case 'B': add_exec_prefix(value); break;
    case 'C': add_compiler_option(value); break;
    case 'D':
    case 'U':
        // -D NAME hands the preprocessor -DNAME, so the definition is not lost.
        add_preprocessor_option(detached ? arg + value : arg);
        break;
    case 'I': add_preprocessor_option(arg); break;
    case 'L': add_linker_option(arg); break;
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
            add_optimizer_option(value);
        else
            add_optimizer_option("rules." + value);
        break;
    case 'P': add_preprocessor_option(value); break;
    case 'Q': add_compiler_option(arg); break;
    case 'T': s.temp_dir = plat_join(value, "/"); break;
    case 'X': add_linker_option(value); break;
    case 'a':
        if (arg != "-ansi") usage(true);
        s.ansi = true;
        add_macro_at_front("-D__STDC__");
        break;
    case 'o':
        s.has_output = true;
        s.output_name = value;
        s.output_count++;
        break;
    case 't':
        add_assembler_option("-t");
        add_assembler_option(value);
        break;
    case 'u': add_oldify_option(value); break;
    }
}

// The dependency-file options: -MD, -MMD, -MP, -MF FILE, -MT TARGET, -MQ TARGET (the value
// attached or in the next argument, which `i` then passes), and -Wp,-MD,FILE and
// -Wp,-MMD,FILE, as build tools hand them over.  False for any other argument.  No model
// letter is upper case, so none of these was a model before.
bool apply_dependency_option(int argc, char** argv, int& i)
{
    driver_settings& s = options;
    const std::string arg = argv[i];
    if (arg == "-MD" || arg == "-MMD") {
        s.deps = arg == "-MD" ? DEPS_ALL : DEPS_USER;
        return true;
    }
    if (arg == "-MP") {
        s.deps_phony = s.deps_options = true;
        return true;
    }
    for (const char* wp : {"-Wp,-MD,", "-Wp,-MMD,"}) {
        std::string prefix = wp;
        if (arg.size() > prefix.size() && arg.compare(0, prefix.size(), prefix) == 0) {
            s.deps = prefix == "-Wp,-MD," ? DEPS_ALL : DEPS_USER;
            s.deps_file = arg.substr(prefix.size());
            return true;
        }
    }
    if (arg.size() < 3 || arg.compare(0, 2, "-M") != 0 || !is_one_of(arg[2], "FTQ")) return false;
    std::string value;
    if (arg.size() > 3)
        value = arg.substr(3);
    else if (i + 1 < argc)
        value = argv[++i];
    else
        fatal(MSG_NO_VALUE);
    s.deps_options = true;
    if (arg[2] == 'F') {
        if (value.empty()) fatal(MSG_DEPS_NO_NAME);
        s.deps_file = value;
    } else {
        s.deps_targets.push_back(make_target{value, arg[2] == 'Q'});
    }
    return true;
}

// The checks of the dependency options, once the sources are known: each source must be one
// that is preprocessed, and -MF names the file of one source only.
void check_dependency_options()
{
    driver_settings& s = options;
    const char pass_kinds[] = {KIND_C, KIND_PREPROCESSED, KIND_ASM, KIND_ASM_CPP, KIND_ASM_CPP_X, 0};
    const char preprocessed_kinds[] = {KIND_C, KIND_ASM_CPP, KIND_ASM_CPP_X, 0};
    for (const input_file& f : input_files)
        if (f.named && is_one_of(f.kind, pass_kinds)) s.source_count++;
    if (s.deps_options && s.deps == DEPS_NONE) fatal(MSG_DEPS_NEED_MD);
    if (s.deps == DEPS_NONE) return;
    for (const input_file& f : input_files) {
        if (!f.named || !is_one_of(f.kind, pass_kinds) || is_one_of(f.kind, preprocessed_kinds))
            continue;
        std::vector<char> message(std::strlen(MSG_DEPS_SOURCE) + f.name.size() + 1);
        std::snprintf(message.data(), message.size(), MSG_DEPS_SOURCE, f.name.c_str());
        fatal(message.data());
    }
    if (!s.deps_file.empty() && s.source_count > 1) fatal(MSG_DEPS_ONE_SOURCE);
}

}  // namespace

const driver_settings& settings = options;

void parse_command_line(int argc, char** argv)
{
    options.prog_name = plat_program_path(argc > 0 ? argv[0] : "");
    std::string prefix;
    if (plat_get_env("VEK_PREFIX", prefix)) options.prefix_setting = prefix;

    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (arg.empty() || arg[0] != '-') {
            add_input(arg, 0);
            input_files.back().named = true;
            options.input_count++;
            continue;
        }
        if (apply_dependency_option(argc, argv, i)) continue;
        if (arg.size() == 1) {
            add_input(arg, KIND_LINKER_INPUT);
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

    if (options.stop_count > 1) fatal(MSG_ONE_STOP);
    if (options.output_count > 1) fatal(MSG_ONE_OUTPUT);
    if (options.input_count == 0) usage();
    if (options.has_output && options.input_count != 1 && !options.do_link)
        fatal(MSG_ONE_INPUT);
    check_dependency_options();

    std::string exec_prefix;
    if (plat_get_env("VEK_EXEC_PREFIX", exec_prefix)) add_exec_prefix(exec_prefix);

    set_model(options);
}
