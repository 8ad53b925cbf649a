// The pass pipeline: each input file runs through the preprocessor, prototype remover,
// compiler, peephole optimizer and assembler that its kind and the stop options call for.
// Intermediate files get temporary names; the last pass before a stop writes the final name.
#include <cstdio>

#include "driver.h"
#include "driver_names.h"
#include "messages.h"

namespace {

// Starts the preprocessing command for a C or assembler source: with the letter e the
// preprocessing compiler, otherwise the preprocessor, falling back to that compiler.
void start_preprocessor()
{
    const code_family& f = family();
    if (f.preprocessing_compiler && settings.compiler_as_cpp >= COMPILER_CPP_ONE_RUN)
        start_command(f.preprocessing_compiler);
    else
        start_command(f.preprocessor, f.preprocessing_compiler);
}

bool compiler_chosen()
{
    const char* compiler = family().preprocessing_compiler;
    return compiler && chosen_program() == compiler;
}

// The driver's own preprocessor is told what to do: -E for the compiler that preprocesses,
// -A for ANSI sources.
void add_preprocess_mode()
{
    if (!family().own_passes) return;
    if (compiler_chosen())
        add_arg("-E");
    else if (settings.ansi)
        add_arg("-A");
}

// The options of both preprocessing steps, then the version macro that every preprocessing
// step defines (-D__VEK_VERSION__=0x010001L for 1.0.1).
void add_preprocessor_options()
{
    add_pass_options(FOR_PREPROCESSORS);
    char version[64];
    std::snprintf(version, sizeof version, "-D__VEK_VERSION__=0x%02x%02x%02xL",
                  VEK_VERSION_MAJOR, VEK_VERSION_MINOR, VEK_VERSION_PATCH);
    add_arg(version);
}

// The options of the C passes, then -O for optimized code, which the C preprocessing step
// gets as well as the compiler.
void add_c_options()
{
    add_pass_options(FOR_C_PASSES);
    if (settings.optimize) add_arg("-O");
}

// Runs the command of a pass; a temporary output it left untouched counts as not written.
void run_pass(input_file& entry)
{
    run_command(&entry);
    check_temp_written(entry.file);
}

void set_pass_files(input_file& entry, bool final, char new_kind, bool with_o)
{
    entry.kind = new_kind;
    entry.in_file = entry.file;
    bool fresh = false;  // a file this run just made, which no other name reaches
    if (final) {
        entry.file = settings.has_output ? settings.output_name : entry.base + "." + new_kind;
    } else {
        entry.file = new_temp_name();
        if (entry.file.empty()) cancel_command();
        fresh = last_temp_claimed();
    }
    add_arg(entry.in_file);
    // A final preprocessed text goes to standard output, which the pass shares with us.
    if (final && new_kind == KIND_PREPROCESSED) return;
    if (with_o) add_arg("-o");
    add_arg(entry.file);
    set_command_output(entry.file, fresh);
}

void preprocess_asm(input_file& entry)
{
    const driver_settings& s = settings;
    const code_family& f = family();
    start_preprocessor();
    // Without the compiler nothing reads the preprocessed text: it is the final result.
    bool final = (!s.do_assemble && !s.optimize) || !s.do_compile;
    set_pass_files(entry, final, s.do_compile ? KIND_ASM : KIND_PREPROCESSED, f.own_passes);
    add_preprocess_mode();
    add_preprocessor_options();
    add_arg("-D__ASSEMBLER__");
    add_target_flag();
    const char passes[] = {FOR_PREPROCESSORS, 0};
    if (!start_dependency_file(entry, passes, false)) {
        entry.kind = KIND_FAILED;
        return;
    }
    run_pass(entry);
}

void preprocess_c(input_file& entry)
{
    const driver_settings& s = settings;
    const code_family& f = family();
    start_preprocessor();
    // The compiler as preprocessor can preprocess and compile in one run.
    bool one_run = compiler_chosen() && f.one_run && s.compiler_as_cpp < COMPILER_CPP_ALONE &&
                   !s.ansi && s.do_compile;
    if (one_run)
        set_pass_files(entry, !s.optimize && !s.do_assemble, KIND_ASM, f.own_passes);
    else
        set_pass_files(entry, !s.do_compile, KIND_PREPROCESSED, f.own_passes);
    if (!one_run) add_preprocess_mode();
    add_preprocessor_options();
    add_c_options();
    if (one_run) {
        if (!s.do_assemble) add_arg("-t");
        add_pass_options(FOR_COMPILER);
    }
    if (!s.no_default_include) add_arg(dirs.include_opt);
    add_target_flag();
    // The dependency file follows the command's own search: its -I options in their order.
    const char passes[] = {FOR_PREPROCESSORS, FOR_C_PASSES, one_run ? FOR_COMPILER : '\0', 0};
    if (!start_dependency_file(entry, passes, !s.no_default_include)) {
        entry.kind = KIND_FAILED;
        return;
    }
    run_pass(entry);
}

void remove_prototypes(input_file& entry)
{
    start_command(PASS_OLDIFY);
    set_pass_files(entry, !settings.do_compile, KIND_PREPROCESSED, false);
    add_pass_options(FOR_OLDIFY);
    run_pass(entry);
}

void compile_c(input_file& entry)
{
    const driver_settings& s = settings;
    const code_family& f = family();
    start_command(f.compiler);
    set_pass_files(entry, !s.optimize && !s.do_assemble, KIND_ASM, f.compiler_takes_o);
    if (f.own_passes && !s.do_assemble) add_arg("-t");
    if (s.compiler_gets_7) add_arg("-7");
    add_pass_options(FOR_COMPILER);
    add_c_options();
    add_target_flag();
    run_pass(entry);
}

void optimize_asm(input_file& entry)
{
    const driver_settings& s = settings;
    const code_family& f = family();
    char text[32];
    start_command(f.optimizer);
    set_pass_files(entry, !s.do_assemble, KIND_ASM, true);
    add_arg("-c!");
    if (s.opt_level && f.level_hint) {
        std::snprintf(text, sizeof text, f.level_hint, s.opt_level);
        add_split_arg(text);
    }
    add_arg(dirs.rules_opt);
    add_arg("rules.start");
    add_pass_options(FOR_OPTIMIZER);
    if (s.opt_level) {
        std::snprintf(text, sizeof text, f.level_rules, s.opt_level);
        add_arg(text);
    }
    add_arg(f.rules);
    add_arg("rules.end");
    run_pass(entry);
}

void assemble(input_file& entry)
{
    const driver_settings& s = settings;
    const code_family& f = family();
    start_command(f.assembler);
    set_pass_files(entry, !s.do_link && !f.partial_link, KIND_LINKER_INPUT, true);
    if (f.assembler_flag) add_arg(f.assembler_flag);
    if (f.own_passes) add_arg("-u");
    add_pass_options(FOR_ASSEMBLER);
    if (s.optimize) add_arg("-O");
    add_arg(s.assembler_w_minus ? "-w-" : "-w");
    add_target_flag();
    add_arg("-n");
    add_arg(entry.base + '.' + KIND_ASM);  // the module's name: its assembler source
    run_pass(entry);

    if (!f.partial_link || entry.kind == KIND_FAILED) return;
    // A partial link makes the object that the host linker takes.
    start_command(PASS_BRUN);
    add_arg("-r");
    add_arg("-N");
    set_pass_files(entry, !s.do_link, KIND_LINKER_INPUT, true);
    run_pass(entry);
}

// In a run that does not link, a file named as an input that no pass read makes nothing: the
// user hears of it, whatever the target.
void warn_if_unread(const input_file& entry)
{
    if (!settings.do_link && entry.named && entry.in_file.empty())
        std::fprintf(stderr, MSG_INPUT_UNUSED, entry.name.c_str());
}

}  // namespace

void run_passes()
{
    const driver_settings& s = settings;
    for (input_file& entry : input_files) {
        if (run.error_count) break;
        if (entry.kind == KIND_LINKER_INPUT) {
            warn_if_unread(entry);
            continue;
        }
        if (s.name_each_input) std::fprintf(stderr, MSG_FILE_NAME, entry.file.c_str());
        if (entry.kind == KIND_ASM_CPP_X) preprocess_asm(entry);
        if (entry.kind == KIND_ASM_CPP) preprocess_asm(entry);
        if (entry.kind == KIND_ASM && s.do_assemble) assemble(entry);
        if (entry.kind == KIND_C) preprocess_c(entry);
        if (entry.kind == KIND_PREPROCESSED && s.ansi && s.do_compile) remove_prototypes(entry);
        if (entry.kind == KIND_PREPROCESSED && s.do_compile) compile_c(entry);
        if (entry.kind == KIND_ASM && s.optimize) optimize_asm(entry);
        if (entry.kind == KIND_ASM && s.do_assemble) assemble(entry);
        warn_if_unread(entry);
    }
}
