// The stand-in pass program for timing the driver: installed as the preprocessor, the compiler
// and the assembler, it only writes a short output file and exits 0, so that a timed run of the
// driver is all process starts and the driver's own work.  Its output is named after "-o", else
// by the argument after the input name.  A command handed over as the single argument
// "@VEKARGZ" takes its arguments from VEKARGZ, split at spaces.
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    static char handed[8192];
    char* args[512];
    int count = 0;
    const char* env = argc == 2 && std::strcmp(argv[1], "@VEKARGZ") == 0 ? std::getenv("VEKARGZ")
                                                                         : nullptr;
    if (env) {
        std::strncpy(handed, env, sizeof handed - 1);
        for (char* p = std::strtok(handed, " "); p && count < 512; p = std::strtok(nullptr, " "))
            args[count++] = p;
    } else {
        for (int i = 1; i < argc && count < 512; i++) args[count++] = argv[i];
    }

    const char* output = nullptr;
    for (int i = 0; i + 1 < count; i++)
        if (std::strcmp(args[i], "-o") == 0) output = args[i + 1];
    if (!output && count >= 2 && args[1][0] != '-') output = args[1];
    if (!output) return 0;

    std::FILE* f = std::fopen(output, "w");
    if (!f) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], output);
        return 1;
    }
    std::fputs("; pass output\n", f);
    return std::fclose(f) == 0 ? 0 : 1;
}
