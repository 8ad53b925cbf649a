// vek, the compiler driver: the records every step of a run shares, and the operations of
// each step, file by file.  The driver translates nothing itself; it reads the command line
// into these records, then starts the pass programs and the linker one at a time.
#ifndef VEK_DRIVER_H
#define VEK_DRIVER_H

#include <string>
#include <vector>

#include "platform.h"
// VEK_VERSION_*: printed by a version request, passed to the preprocessors.
#include "vek_version.h"


// Code families (`target`): set by the letters 0 and 3 and by the model, and the index of the
// family's row in the target table (model.cpp).
enum : int {
    TARGET_8086,
    TARGET_386,       // built like 8086 code
    TARGET_386_GCC,   // built like TARGET_386, linked by a host gcc (model g)
    TARGET_VANC,      // 80386 code from the alternative compiler (model 8)
    TARGET_6809,      // model 9, the default
    TARGET_HOST,      // the host's own cpp, cc1, opt, as and ld (model 0)
    TARGET_COUNT      // the number of code families: rows of the target table
};

// The pass letters of `pass_option`: which pass programs an option goes to.
constexpr char FOR_PREPROCESSORS = 'p';  // both preprocessing steps (C and assembler sources)
constexpr char FOR_C_PASSES = 'C';       // the C preprocessing step and the compiler
constexpr char FOR_COMPILER = 'c';       // the compiler, also when it preprocesses in one run
constexpr char FOR_OLDIFY = 'u';         // the prototype remover
constexpr char FOR_OPTIMIZER = 'o';      // the peephole optimizer
constexpr char FOR_ASSEMBLER = 'a';
constexpr char FOR_LINKER = 'l';

// The file kinds of `input_file`: what a file holds.  A named input's kind is the letter of
// its one-character suffix (a letter that no pass takes, as in x.C, goes to the linker as it
// is), and a final output is named with its kind as the suffix.
constexpr char KIND_C = 'c';             // C source
constexpr char KIND_PREPROCESSED = 'i';  // preprocessed C
constexpr char KIND_ASM = 's';           // assembler source
constexpr char KIND_ASM_CPP = 'S';       // assembler source to preprocess
constexpr char KIND_ASM_CPP_X = 'x';     // the same, by the suffix x
constexpr char KIND_LINKER_INPUT = 'o';  // an object, or anything else the linker takes
constexpr char KIND_FAILED = '~';        // after a failed pass: nothing more is run on it

// The verbosity levels: how many times the letter v was given.
constexpr int VERBOSE_ECHO = 1;     // echo each command; a usage message is a version request
constexpr int VERBOSE_LIST = 2;     // also list the search list and each removal
constexpr int VERBOSE_DRY_RUN = 3;  // echo without starting anything

// The levels of the letter e: how many times it was given.  The preprocessing compiler then
// preprocesses C and assembler sources in place of the preprocessor.
constexpr int COMPILER_CPP_ONE_RUN = 1;  // it also compiles C in the same run where it can
constexpr int COMPILER_CPP_ALONE = 2;    // it preprocesses alone (-E); a second run compiles

// Which headers a dependency file lists (-MD, -MMD).
enum : int {
    DEPS_NONE,  // no dependency file
    DEPS_ALL,   // -MD: every header the sources read
    DEPS_USER,  // -MMD: not those of the toolchain's own include folder
};

// A target of the dependency file's rule: -MT names it as given, -MQ quotes what make reads
// specially.
struct make_target {
    std::string name;
    bool quoted;
};

// One row of the target table: the programs a code family runs, the arguments that differ
// between families, and whether the driver's own pass programs and linker are the ones used.
struct code_family {
    // Preprocessing of C and assembler sources.  `preprocessing_compiler`, when set, is the
    // compiler that preprocesses with the letter e, or when `preprocessor` is in no search
    // entry; it takes -E, as the driver's own preprocessor takes -A for ANSI sources.
    const char* preprocessor;
    const char* preprocessing_compiler;
    // Compiling: `compiler_takes_o`, its output name follows -o (else it is the second name);
    // `one_run`, the preprocessing compiler can also compile in the same run.
    const char* compiler;
    bool compiler_takes_o;
    bool one_run;
    // Peephole optimizing: the family's rule file and, for a level digit of -O, the format of
    // the hint argument (nullptr: none) and of the level's rule file.
    const char* optimizer;
    const char* rules;
    const char* level_hint;
    const char* level_rules;
    // Assembling: `assembler_flag` is one more argument (nullptr: none); with `partial_link`
    // every object goes through a partial link (brun.exe -r -N) before the host's linker.
    const char* assembler;
    const char* assembler_flag;
    bool partial_link;
    // The driver's own pass programs: the preprocessor is told -E or -A and its output
    // follows -o, the compiler gets -t when nothing is assembled, the assembler gets -u.
    bool own_passes;
    // "-0" or "-3" for the preprocessors, the compiler, the assembler and the linker; nullptr:
    // none.
    const char* target_flag;
    // Linking: `own_linker`, the driver's own linker, whose options are checked and which gets
    // -y; `host_linker`, a host gcc, which gets --static and no directory, flags or C library;
    // `link_i`, the linker gets -i unless the letter i is given.
    const char* linker;
    bool own_linker;
    bool host_linker;
    bool link_i;
    // The model set-up: with `float_lib` the letter f picks the C library's float variant
    // (+f) and without it the preprocessors learn that there are no floats; `lib_subdir` is
    // the family's library subdirectory.
    bool float_lib;
    const char* lib_subdir;
};

// The run's settings, in three records by the step that writes them; every other step reads
// them through the const views below.

// What the command line and the model set: written by parse_command_line (command_line.cpp),
// whose last step, set_model (model.cpp), fills in what follows from the model.
struct driver_settings {
    std::string prog_name;     // the driver's own path, as received
    char model = 0;            // model letter; 0 until set
    int target = TARGET_8086;  // code family, TARGET_*
    bool ansi = false;
    bool do_compile = true;
    bool do_assemble = true;
    bool do_link = true;
    bool optimize = false;
    char opt_level = 0;        // optimizer level digit; 0 when none
    bool has_output = false;
    std::string output_name;
    int output_count = 0;      // -o options seen
    int stop_count = 0;        // exclusive stop options seen (E, P, S, c)
    int input_count = 0;
    std::string temp_dir;      // -T value followed by "/", or empty
    std::string prefix_setting = "/";  // VEK_PREFIX, -M/dir or -M-: the prefix asked for
    std::string lib_subdir;
    std::string libc_opt = "-lc";
    // The option letters.  Only v and e count how often they were given; the others are
    // given or not.
    int verbose = 0;           // v: the verbosity, VERBOSE_*; a level does what those below do
    int compiler_as_cpp = 0;   // e: the compiler serves as C preprocessor, COMPILER_CPP_*
    bool compiler_gets_7 = false;     // 7: the compiler gets -7
    bool float_libc = false;          // f: 8086 code links the C library's float variant (+f)
    bool no_linker_i = false;         // i: the linker does not get -i
    bool no_linker_c0 = false;        // x (and model 0): the linker does not get -C0
    bool no_default_include = false;  // bare -I (and model 0): no default include directory
    bool no_default_libdir = false;   // bare -L (and model 0): no default library directory
    bool name_each_input = false;     // V: each input's name on standard error before its passes
    bool assembler_w_minus = false;   // W: the assembler gets -w- in place of -w
    // The dependency file, written as a side effect of a run that succeeds.
    int deps = DEPS_NONE;      // -MD, -MMD (also -Wp,-MD,FILE): DEPS_*
    bool deps_options = false; // -MF, -MT, -MQ or -MP given, which need -MD or -MMD
    std::string deps_file;     // -MF FILE (or -Wp,-MD,FILE); empty: named after the output
    std::vector<make_target> deps_targets;  // -MT, -MQ in their order; none: the object
    bool deps_phony = false;   // -MP: a rule of its own for each header
    int source_count = 0;      // named inputs that run a pass (C, preprocessed, assembler)
};

// What the installation directories set: written by install_dirs.cpp alone; the command line
// and the model add their search entries through add_exec_prefix.
struct directory_settings {
    std::string prefix;        // the installation prefix in effect
    std::string include_opt, libdir_opt, rules_opt;
    std::vector<std::string> exec_prefixes;  // the program search list
};

// The run's status: changed only through note_failure().
struct run_status {
    int error_count = 0;       // failed passes, link and removals so far
};

extern const driver_settings& settings;
extern const directory_settings& dirs;
extern const run_status& run;

// One input of the run, carried through its passes.
struct input_file {
    std::string name;          // the name as typed (never changes)
    std::string file;          // current file name: as typed, later the last pass's output
    std::string in_file;       // input of the pass being set up; empty at first
    std::string base;          // typed name without its one-letter suffix
    char kind = KIND_LINKER_INPUT;  // what `file` holds, KIND_*
    bool named = false;        // a file named on the command line (counted as input)
};

// An argument destined for one pass.
struct pass_option {
    std::string text;
    char pass;                 // FOR_*
};

extern std::vector<input_file> input_files;
// Written only through the option adders of driver.cpp; a pass takes its own options in the
// order they were added.
extern const std::vector<pass_option>& pass_options;

// The operations of each file, from the bottom up: a file calls only into the files listed
// before it.

// driver.cpp: the records' adders, the run's status and the early ends of a run.
[[noreturn]] void usage(bool bad_argument = false);  // bad_argument: status 1 even with -v
[[noreturn]] void fatal(const char* message);
void note_failure();  // a pass, the link or a removal failed: the run ends with status 1
// The option adders: one for each pass letter, which appends an option for its passes, and
// one that puts a macro in front of every preprocessor option.
void add_preprocessor_option(const std::string& text);  // FOR_PREPROCESSORS
void add_macro_at_front(const std::string& text);       // FOR_PREPROCESSORS, at the front
void add_c_option(const std::string& text);             // FOR_C_PASSES
void add_compiler_option(const std::string& text);      // FOR_COMPILER
void add_oldify_option(const std::string& text);        // FOR_OLDIFY
void add_optimizer_option(const std::string& text);     // FOR_OPTIMIZER
void add_assembler_option(const std::string& text);     // FOR_ASSEMBLER
void add_linker_option(const std::string& text);        // FOR_LINKER
bool is_one_of(char c, const char* set);  // c is a letter of a letter table

// install_dirs.cpp: the installation prefix, the directory options and the program search
// list.
void add_exec_prefix(const std::string& text);
void resolve_prefix();
void setup_directories();
void list_search_entries();  // the PATH lines of -vv
// The first search entry that holds the program; looked up once per name in a run.
bool find_program(const std::string& name, std::string& path);

// model.cpp: the model table and the target table.
// The parser's last step: what the model decides, in the record it fills, the pass options
// and the search list.
void set_model(driver_settings& s);
const code_family& family();  // the row of `settings.target`

// overwrite_guard.cpp: which names a command must not write.
bool is_named_input(const std::string& name);       // by name or by identity
bool is_named_input_name(const std::string& name);  // by name only
// Is `name` a file the command reads or one named as an input?  `entry` null: the link, which
// reads them all.  A `fresh` name (a file just made) is compared by name alone: no other
// name can reach it.
bool is_input_name(const std::string& name, const input_file* entry, bool fresh = false);

// commands.cpp: the command being built, in this order: start_command, its arguments and
// output, run_command.
void start_command(const std::string& name, const char* fallback = nullptr);
const std::string& chosen_program();  // the name found: `name` or the fallback
void add_arg(const std::string& text);
void add_split_arg(const std::string& text);  // holds a blank that the hand-over splits
void add_pass_options(char pass);  // the options of a pass letter FOR_*, in their order
void add_target_flag();
// `fresh`: the output is a file this run has just made, which no other name reaches.
void set_command_output(const std::string& name, bool fresh = false);
void cancel_command();  // the command cannot run (said already): run_command fails it
void run_command(input_file* entry);

// temp_files.cpp: temporary names.
// Claimed for this run (a dry run only counts); empty when no name could be claimed, which
// has been said and fails the run.
std::string new_temp_name();
bool last_temp_claimed();     // the name new_temp_name gave is a file this run made
void check_temp_written(const std::string& name);  // after the pass that should write it
void remove_temps();

// dependencies.cpp: the dependency file of each source, made of the #include lines that its
// preprocessing command reaches.  Called with the preprocessing command built: the -I options
// of `passes` (FOR_* letters, in the command's order) and, with `default_folder`, the
// toolchain's include folder are searched.  It claims a name beside the file and writes the
// rule there; false after a failure it reported (the pass is then not run).
bool start_dependency_file(const input_file& entry, const char* passes, bool default_folder);
// At the end of the run: a run that succeeded puts each claimed file in its place, any other
// removes them.
void finish_dependency_files();
// A name as make and Ninja read it in a rule: blanks, '#' and '$' escaped; false for a name
// that no rule can hold (a line break).
bool quote_make_name(const std::string& name, std::string& quoted);

// command_line.cpp: the parser, with the driver's own path and VEK_PREFIX.
void parse_command_line(int argc, char** argv);

// passes.cpp: the pass pipeline.
void run_passes();

// link.cpp: the linker-option checks and the link.
void check_linker_options();
void run_link();

// run.cpp: one run, start to exit status.
int vek_main(int argc, char** argv);

#endif
