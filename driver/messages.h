// The driver's texts, byte for byte as it writes them, with their trailing newline where they
// have one.  Fatal messages go through "%s: Fatal error: %s.\n".
#ifndef VEK_MESSAGES_H
#define VEK_MESSAGES_H

// MSG_CANNOT_START and MSG_OVERWRITE, which vek-capture prints too.
#include "driver_names.h"

constexpr const char* MSG_FATAL = "%s: Fatal error: %s.\n";
constexpr const char* MSG_VERSION = "%s: version %s\n";
constexpr const char* MSG_USAGE = "Usage: %s [-ansi] [-options] [-o output] file [files].\n";
constexpr const char* MSG_NO_MEMORY = "Out of memory";
constexpr const char* MSG_NO_VALUE = "Last option requires an argument";
constexpr const char* MSG_ONE_STOP = "only one option from -E -P -S -c allowed";
constexpr const char* MSG_ONE_OUTPUT = "only one -o option allowed";
constexpr const char* MSG_ONE_INPUT = "only one input file for each non-linked output";
constexpr const char* MSG_TOO_MANY_B = "Too many -B options";
constexpr const char* MSG_BAD_MODEL =
    "Unknown model specifier for -M valid are: n,f,c,s,d,l,g,8,9,0";
constexpr const char* MSG_DEPS_NEED_MD = "-MF, -MT, -MQ and -MP need -MD or -MMD";
constexpr const char* MSG_DEPS_SOURCE =
    "-MD and -MMD take only C sources and assembler sources to preprocess, not %s";
constexpr const char* MSG_DEPS_ONE_SOURCE = "only one source file with -MF allowed";
constexpr const char* MSG_DEPS_NO_NAME = "-MF names no file";
constexpr const char* MSG_DEPS_CANNOT_WRITE = "Cannot write dependency file %s\n";
constexpr const char* MSG_DEPS_LINE_BREAK =
    "Cannot name %s in dependency file %s: a rule cannot hold a line break\n";
constexpr const char* MSG_FILE_NAME = "%s:\n";
// The number is the entry's place in the search list, from 0.
constexpr const char* MSG_PATH_ENTRY = "PATH%d=%s\n";
constexpr const char* MSG_CANNOT_CARRY =
    "Unable to execute %s: the command is too long to start with its arguments whole\n";
constexpr const char* MSG_HANDOVER_TOO_LONG =
    "Unable to execute %s: the command is too long to hand over through VEKARGZ\n";
constexpr const char* MSG_RM = "rm %s\n";
constexpr const char* MSG_UNLINK_FAILED = "Error unlinking %s\n";
// Without a link, check_linker_arg gives this for an option the linker knows, such as -s, and
// MSG_NOT_RECOGNISED for others; with one, unknown options get MSG_LINK_UNKNOWN.
constexpr const char* MSG_LINK_UNUSED = "warning: linker option %s unused.\n";
constexpr const char* MSG_LINK_UNKNOWN = "warning: unknown option %s passed to linker.\n";
constexpr const char* MSG_NOT_RECOGNISED = "warning: option %s not recognised.\n";
constexpr const char* MSG_I_UNUSED = "warning: linker option -i unused.\n";
constexpr const char* MSG_X_UNUSED = "warning: linker option -x unused.\n";
constexpr const char* MSG_L_UNUSED = "warning: linker option -L unused.\n";

#endif
