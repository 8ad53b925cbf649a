// What vek-capture knows of the driver, from the driver's own tables: the model letters of
// -M, the pass programs the driver looks up in its search list, the shape of its temporary
// names, and the two texts both programs print.  vek and vek-capture link this one library, so
// that a model or a pass program added here is one that vek-capture --passes probes too.
#ifndef VEK_COMMON_DRIVER_NAMES_H
#define VEK_COMMON_DRIVER_NAMES_H

#include <cstddef>
#include <string>

// The model letters, one for each row of the driver's model table (model.cpp), in its order.
constexpr char MODEL_LETTERS[] = "nfcsdlg890";
constexpr size_t MODEL_COUNT = sizeof MODEL_LETTERS - 1;
constexpr char MODEL_DEFAULT = '9';  // without -M or the letter G: 6809 code
constexpr char MODEL_GCC = 'g';      // the letter G's: 80386 code linked by a host gcc

// The pass programs, by the names the driver looks them up by.  The build reads the names
// from these lines (VEK_PASS_PROGRAMS in CMakeLists.txt), so each stays one line of this form.
constexpr const char* PASS_CPP = "vek-cpp.exe";    // the driver's own preprocessor
constexpr const char* PASS_CC1 = "vek-cc1.exe";    // the driver's own compiler
constexpr const char* PASS_VANC = "vanc.exe";      // the alternative 80386 compiler (model 8)
constexpr const char* PASS_OLDIFY = "oldify.exe";  // the prototype remover
constexpr const char* PASS_PEEPR = "peepr.exe";    // the rule-driven peephole optimizer
constexpr const char* PASS_KALV = "kalv.exe";      // 8086 and 80386 assembler
constexpr const char* PASS_KALVM = "kalvm.exe";    // 6809 assembler
constexpr const char* PASS_BRUN = "brun.exe";      // 8086 and 80386 linker, and the partial link
constexpr const char* PASS_BRUNM = "brunm.exe";    // 6809 linker
constexpr const char* PASS_HOST_CPP = "cpp.exe";   // the host's tools (model 0), and the
constexpr const char* PASS_HOST_CC1 = "cc1.exe";   // assembler and linker of model 8
constexpr const char* PASS_HOST_OPT = "opt.exe";
constexpr const char* PASS_HOST_AS = "as.exe";
constexpr const char* PASS_HOST_LD = "ld.exe";
constexpr const char* PASS_GCC = "gcc";            // the host gcc that links model g

// Every pass program above: what vek-capture --passes digests in each search folder.
constexpr const char* PASS_PROGRAMS[] = {
    PASS_CPP,      PASS_CC1,      PASS_VANC,    PASS_OLDIFY,  PASS_PEEPR,
    PASS_KALV,     PASS_KALVM,    PASS_BRUN,    PASS_BRUNM,   PASS_HOST_CPP,
    PASS_HOST_CC1, PASS_HOST_OPT, PASS_HOST_AS, PASS_HOST_LD, PASS_GCC};
constexpr size_t PASS_PROGRAM_COUNT = sizeof PASS_PROGRAMS / sizeof PASS_PROGRAMS[0];

// The linkers of the driver's model table (driver/model.cpp): the stand-in passes write a.out
// when one of them is started without -o, as a linker does.
constexpr const char* PASS_LINKERS[] = {PASS_BRUN, PASS_BRUNM, PASS_HOST_LD, PASS_GCC};

// A temporary name, made of the run's counter: "$$00000$", "$$00001$", ...
constexpr const char* TEMP_NAME_FORMAT = "$$%05d$";
// The length of the temporary name (of any number of digits) at `at` in `text`; 0 when none
// begins there.
size_t temp_name_length(const std::string& text, size_t at);

// The driver's texts that vek-capture prints as well.
constexpr const char* MSG_CANNOT_START = "Unable to execute %s\n";
constexpr const char* MSG_OVERWRITE = "Input file %s would be overwritten\n";

#endif
