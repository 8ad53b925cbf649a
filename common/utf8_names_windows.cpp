// UTF-8 names over the wide calls of Windows (utf8_names.h).
#include "utf8_names.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <vector>

namespace {

UINT found_output_cp = 0;  // the console's code page to put back at the end; 0: none

// Does standard output or standard error reach a console?
bool writes_to_console()
{
    DWORD mode;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) ||
           GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode);
}

// At exit the program's output still in its buffers is written first, in UTF-8.
void put_back_console_cp()
{
    std::fflush(nullptr);
    restore_console_output();
}

// A console control event ends the program by default without the C runtime's exit: the code
// page goes back first, and the next handler (the default one) ends the program.
BOOL WINAPI on_console_event(DWORD)
{
    restore_console_output();
    return FALSE;
}

}  // namespace

std::wstring to_utf16(const std::string& text)
{
    if (text.empty()) return std::wstring();
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), &wide[0], n);
    return wide;
}

std::string to_utf8(const wchar_t* text, size_t length)
{
    if (length == 0) return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, text, int(length), nullptr, 0, nullptr, nullptr);
    std::string narrow(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, int(length), &narrow[0], n, nullptr, nullptr);
    return narrow;
}

std::string to_utf8(const std::wstring& text) { return to_utf8(text.data(), text.size()); }

std::FILE* open_file(const char* name, const char* mode)
{
    return _wfopen(to_utf16(name).c_str(), to_utf16(mode).c_str());
}

void restore_console_output()
{
    if (found_output_cp) SetConsoleOutputCP(found_output_cp);
}

int run_utf8_main(int argc, wchar_t** argv, int (*main_utf8)(int, char**))
{
    std::vector<std::string> args;
    for (int i = 0; i < argc; i++) args.push_back(to_utf8(argv[i], wcslen(argv[i])));
    std::vector<char*> utf8_argv;
    for (std::string& a : args) utf8_argv.push_back(&a[0]);
    utf8_argv.push_back(nullptr);

    // Only a code page this program changed goes back: with runs side by side on one console,
    // a run that finds UTF-8 already set leaves it to the run that set it.
    UINT found = writes_to_console() ? GetConsoleOutputCP() : 0;
    if (found && found != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
        found_output_cp = found;
        SetConsoleCtrlHandler(on_console_event, TRUE);
        std::atexit(put_back_console_cp);
    }
    return main_utf8(argc, utf8_argv.data());
}
