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

// The conversions are lossless for every name Windows can hold: a lone surrogate, which NTFS
// allows in a name and UTF-8 cannot hold, is carried as the three bytes its value would take
// (ED A0 80 to ED BF BF) and turned back into the same unit.  A byte that is not UTF-8
// becomes U+FFFD.
std::wstring to_utf16(const std::string& text)
{
    std::wstring wide;
    wide.reserve(text.size());
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
    while (p < end) {
        unsigned c = *p;
        int more = c < 0x80                ? 0
                   : c >= 0xC2 && c < 0xE0 ? 1
                   : c >= 0xE0 && c < 0xF0 ? 2
                   : c >= 0xF0 && c < 0xF5 ? 3
                                           : -1;
        unsigned code = more == 0 ? c : more == 1 ? c & 0x1F : more == 2 ? c & 0x0F : c & 0x07;
        bool ok = more >= 0 && end - p > more;
        for (int k = 1; ok && k <= more; k++) {
            if ((p[k] & 0xC0) != 0x80) ok = false;
            code = code << 6 | (p[k] & 0x3F);
        }
        // Overlong forms and values beyond U+10FFFF are no UTF-8.
        if (ok && more == 2 && code < 0x800) ok = false;
        if (ok && more == 3 && (code < 0x10000 || code > 0x10FFFF)) ok = false;
        if (!ok) {
            wide.push_back(L'\xFFFD');
            p++;
            continue;
        }
        p += more + 1;
        if (code >= 0x10000) {
            code -= 0x10000;
            wide.push_back(wchar_t(0xD800 | code >> 10));
            wide.push_back(wchar_t(0xDC00 | (code & 0x3FF)));
        } else {
            wide.push_back(wchar_t(code));
        }
    }
    return wide;
}

std::string to_utf8(const wchar_t* text, size_t length)
{
    std::string narrow;
    narrow.reserve(length);
    for (size_t k = 0; k < length; k++) {
        unsigned code = unsigned(text[k]) & 0xFFFF;
        unsigned next = k + 1 < length ? unsigned(text[k + 1]) & 0xFFFF : 0;
        if (code >= 0xD800 && code < 0xDC00 && (next & 0xFC00) == 0xDC00) {
            code = 0x10000 + ((code - 0xD800) << 10) + (next - 0xDC00);
            k++;
        }
        if (code < 0x80) {
            narrow.push_back(char(code));
        } else if (code < 0x800) {
            narrow.push_back(char(0xC0 | code >> 6));
            narrow.push_back(char(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {  // a lone surrogate too
            narrow.push_back(char(0xE0 | code >> 12));
            narrow.push_back(char(0x80 | (code >> 6 & 0x3F)));
            narrow.push_back(char(0x80 | (code & 0x3F)));
        } else {
            narrow.push_back(char(0xF0 | code >> 18));
            narrow.push_back(char(0x80 | (code >> 12 & 0x3F)));
            narrow.push_back(char(0x80 | (code >> 6 & 0x3F)));
            narrow.push_back(char(0x80 | (code & 0x3F)));
        }
    }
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
