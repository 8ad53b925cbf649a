// A pass program that dies by a signal: it logs its name and arguments to FAKE_PASS_LOG as the
// recording pass does, starts writing its output file (after "-o"), then kills itself.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    std::string line = argc > 0 ? argv[0] : "";
    for (int i = 1; i < argc; i++) line += std::string(" ") + argv[i];
    if (const char* log = std::getenv("FAKE_PASS_LOG")) {
        if (std::FILE* f = std::fopen(log, "ab")) {
            std::fprintf(f, "%s killed\n", line.c_str());
            std::fclose(f);
        }
    }
    for (int i = 1; i + 1 < argc; i++) {
        if (std::string(argv[i]) != "-o") continue;
        if (std::FILE* f = std::fopen(argv[i + 1], "wb")) {
            std::fputs("half", f);
            std::fclose(f);
        }
    }
    std::raise(SIGKILL);
    return 0;
}
