/*
 * Converts line ends between LF and CR LF, and packs a plain command into a run_spec for
 * run_program.
 */
#include "run.h"

std::string text_lines(const std::string& s)
{
    std::string t;
    t.reserve(s.size());
    // A CR is dropped only right before an LF: "a\r\r\n" becomes "a\r\n", and a final CR stays.
    for (size_t i = 0; i < s.size(); i++)
        if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) t += s[i];
    return t;
}

std::string host_text(const std::string& s)
{
#ifdef _WIN32
    std::string t;
    for (char c : s) {
        if (c == '\n') t += '\r';
        t += c;
    }
    return t;
#else
    return s;
#endif
}

run_result run_simple(const std::string& program, const std::vector<std::string>& args,
                      const std::string& cwd)
{
    run_spec spec;
    spec.program = program;
    spec.argv.push_back(program);
    spec.argv.insert(spec.argv.end(), args.begin(), args.end());
    spec.cwd = cwd;
    return run_program(spec);
}
