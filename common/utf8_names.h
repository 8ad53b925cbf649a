// File names and the other texts a program exchanges with the system, in UTF-8 inside every
// program.  On POSIX a name is bytes and goes to the system as it is.  On Windows the system's
// names, arguments and environment are UTF-16: the programs take them in through wmain
// (run_utf8_main) and hand them back through the wide calls, converting here, so that every
// name Windows can hold works.  Windows limits (a command line, an environment value) count
// UTF-16 units, which the conversion gives.
#ifndef VEK_COMMON_UTF8_NAMES_H
#define VEK_COMMON_UTF8_NAMES_H

#include <cstdio>
#include <string>

#ifdef _WIN32

// Opens the file `name` (UTF-8) as std::fopen does, through the wide call.
std::FILE* open_file(const char* name, const char* mode);

// UTF-8 to UTF-16 and back, without loss for every UTF-16 name: a lone surrogate travels as
// the three bytes of its value and comes back as itself.  A byte that is not UTF-8 becomes
// U+FFFD.
std::wstring to_utf16(const std::string& text);
std::string to_utf8(const wchar_t* text, size_t length);
std::string to_utf8(const std::wstring& text);

// The body of a program's wmain: hands the argument vector as UTF-8 to `main_utf8` and
// returns its status.  While the program runs, a console it writes to takes UTF-8 (its
// output code page, put back at the end).
int run_utf8_main(int argc, wchar_t** argv, int (*main_utf8)(int, char**));

// Puts the console's output code page back as the program found it; for an ending that
// bypasses the C runtime (ExitProcess from a console control handler).
void restore_console_output();

#else

inline std::FILE* open_file(const char* name, const char* mode)
{
    return std::fopen(name, mode);
}

#endif

#endif
