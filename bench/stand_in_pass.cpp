// The stand-in pass program for timing the driver: installed as the preprocessor, the compiler
// and the assembler, it only writes a short output file and exits 0, so that a timed run of the
// driver is all process starts and the driver's own work.  Its output is named after "-o", else
// by the argument after the input name.  A command handed over as the single argument
// "@VEKARGZ" takes its arguments from VEKARGZ, split at spaces.  A command that names no
// output (a preprocessor run to standard output, as a build cache makes one) copies its C
// source to standard output, so that the cache tells one source from another.  Given
// "-MF FILE", as GCC's driver gives its preprocessor, it also writes FILE as a dependency
// file: the target after "-MQ" or "-MT" (else the output) and the source.
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The first argument that names a C source, or null.
const char* c_source(char** args, int count)
{
    for (int i = 0; i < count; i++) {
        size_t n = std::strlen(args[i]);
        if (n > 2 && args[i][0] != '-' && std::strcmp(args[i] + n - 2, ".c") == 0) return args[i];
    }
    return nullptr;
}

bool copy_to_stdout(const char* source)
{
    std::FILE* f = source ? std::fopen(source, "rb") : nullptr;
    if (!f) return false;
    char buf[4096];
    bool ok = true;
    for (size_t got; (got = std::fread(buf, 1, sizeof buf, f)) > 0;)
        ok = ok && std::fwrite(buf, 1, got, stdout) == got;
    ok = !std::ferror(f) && ok;
    std::fclose(f);
    return std::fflush(stdout) == 0 && ok;
}

bool write_dependencies(const char* file, const char* target, const char* source)
{
    std::FILE* f = std::fopen(file, "w");
    if (!f) return false;
    std::fprintf(f, "%s: %s\n", target ? target : "-", source ? source : "");
    return std::fclose(f) == 0;
}

}  // namespace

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
    const char* dependencies = nullptr;
    const char* target = nullptr;
    for (int i = 0; i + 1 < count; i++) {
        if (std::strcmp(args[i], "-o") == 0) output = args[i + 1];
        if (std::strcmp(args[i], "-MF") == 0) dependencies = args[i + 1];
        if (std::strcmp(args[i], "-MQ") == 0 || std::strcmp(args[i], "-MT") == 0)
            target = args[i + 1];
    }
    if (!output && count >= 2 && args[1][0] != '-') output = args[1];
    if (dependencies &&
        !write_dependencies(dependencies, target ? target : output, c_source(args, count))) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], dependencies);
        return 1;
    }
    if (!output) {
        const char* source = c_source(args, count);
        if (!source) return 0;
        if (copy_to_stdout(source)) return 0;
        std::fprintf(stderr, "%s: cannot copy %s\n", argv[0], source);
        return 1;
    }

    std::FILE* f = std::fopen(output, "w");
    if (!f) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], output);
        return 1;
    }
    std::fputs("; pass output\n", f);
    return std::fclose(f) == 0 ? 0 : 1;
}
