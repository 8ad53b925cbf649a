// Quoting one argument for a Windows command line (quote_argument.h).
#include "quote_argument.h"

std::string quote_argument(const std::string& arg)
{
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
    std::string q = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            backslashes++;
            continue;
        }
        // Before a quote, a run of n backslashes becomes 2n + 1, so \" turns into \\\"; before
        // other characters it stays n.
        q.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        q += c;
    }
    // Doubled, or a trailing backslash would escape the closing quote.
    q.append(2 * backslashes, '\\');
    q += '"';
    return q;
}

std::string quoted_command_line(const std::vector<std::string>& args)
{
    std::string line;
    for (const std::string& a : args) {
        // Works as the first-argument test because even an empty argument adds two quotes.
        if (!line.empty()) line += ' ';
        line += quote_argument(a);
    }
    return line;
}
