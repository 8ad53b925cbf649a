// Quoting one argument for a Windows command line, which a started program splits again with
// its C runtime's rules: the driver, vek-capture and the test runner build their command lines
// with it, so that every argument arrives whole.
#ifndef VEK_COMMON_QUOTE_ARGUMENT_H
#define VEK_COMMON_QUOTE_ARGUMENT_H

#include <string>
#include <vector>

// The argument as it must stand on the command line: as it is when it holds no blank, tab,
// newline or quote and is not empty; otherwise in quotes, with a quote inside escaped and
// backslashes doubled only where they come before a quote.
std::string quote_argument(const std::string& arg);

// The command line that hands `args` over whole: each argument quoted, one blank between.
std::string quoted_command_line(const std::vector<std::string>& args);

#endif
