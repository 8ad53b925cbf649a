// The pass program of the tour: a stand-in for every pass program and linker that vek starts,
// for trying the driver without a real toolchain.  It records each run as one line
// "ran NAME ARGUMENTS" and writes its output file the way a pass must: the name after "-o", or
// else the argument after the input name.  The record lines of its input files come first, so
// the final output of a chain shows every command that contributed to it.
//
//   handed the single argument @VEKARGZ, it takes its arguments from VEKARGZ, split at spaces,
//   and marks its record "(through VEKARGZ)";
//   a preprocessing run with no output name copies its input to standard output;
//   a linker with no "-o" writes a.out;
//   TOUR_PASS_FAIL=NAME makes the program NAME fail with status 1 and write nothing.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string base_name(const char* path)
{
    std::string s = path;
    size_t cut = s.find_last_of("/\\");
    return cut == std::string::npos ? s : s.substr(cut + 1);
}

bool is_linker(const std::string& name)
{
    return name == "brun.exe" || name == "brunm.exe" || name == "ld.exe" || name == "gcc";
}

// Appends the record lines of a previous fake pass's output file, if the file is one.
void take_records(const std::string& path, std::string& out)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return;
    std::string text;
    char buf[1024];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, got);
    std::fclose(f);
    if (text.compare(0, 4, "ran ") == 0) out += text;
}

bool copy_to_stdout(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buf[1024];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) std::fwrite(buf, 1, got, stdout);
    std::fclose(f);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string name = base_name(argv[0]);
    std::vector<std::string> args(argv + 1, argv + argc);
    bool handed_over = false;
    if (args.size() == 1 && args[0] == "@VEKARGZ") {
        const char* joined = std::getenv("VEKARGZ");
        args.clear();
        std::string s = joined ? joined : "";
        size_t start = 0;
        for (size_t sp; (sp = s.find(' ', start)) != std::string::npos; start = sp + 1)
            args.push_back(s.substr(start, sp - start));
        args.push_back(s.substr(start));
        handed_over = true;
    }

    const char* fail = std::getenv("TOUR_PASS_FAIL");
    if (fail && name == fail) {
        std::fprintf(stderr, "%s: failing as asked\n", name.c_str());
        return 1;
    }

    // Where the result goes: after "-o"; else the argument after the input; else standard
    // output for a preprocessor, a.out for a linker.
    std::string output;
    for (size_t i = 0; i + 1 < args.size(); i++)
        if (args[i] == "-o") output = args[i + 1];
    if (output.empty() && args.size() >= 2 && args[0][0] != '-' && !args[1].empty() &&
        args[1][0] != '-')
        output = args[1];
    if (output.empty() && is_linker(name)) output = "a.out";
    if (output.empty()) return args.empty() || !copy_to_stdout(args[0]) ? 1 : 0;

    std::string record;
    for (size_t i = 0; i < args.size(); i++) {
        const std::string& a = args[i];
        bool module_name = i > 0 && args[i - 1] == "-n";  // the assembler's -n names no file
        if (!a.empty() && a[0] != '-' && a != output && !module_name) take_records(a, record);
    }
    record += "ran " + name;
    for (const std::string& a : args) record += " " + a;
    if (handed_over) record += " (through VEKARGZ)";
    record += "\n";

    std::FILE* f = std::fopen(output.c_str(), "wb");
    if (!f || std::fwrite(record.data(), 1, record.size(), f) != record.size()) {
        std::fprintf(stderr, "%s: cannot write %s\n", name.c_str(), output.c_str());
        if (f) std::fclose(f);
        return 1;
    }
    return std::fclose(f) == 0 ? 0 : 1;
}
