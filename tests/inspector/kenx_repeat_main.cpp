// Calls kenx_main several times in one process, as a fuzz target does: the arguments are
// groups separated by "--", each group a full argument vector (argument 0 first).  Prints
// each run's status after its output so that a test can compare with separate processes.
#include <cstdio>
#include <string_view>
#include <vector>

#include "kenx.h"

int main(int argc, char** argv)
{
    std::vector<char*> group;
    for (int i = 1; i <= argc; i++) {
        if (i < argc && std::string_view(argv[i]) != "--") {
            group.push_back(argv[i]);
            continue;
        }
        int status = kenx_main(int(group.size()), group.data());
        std::printf("[status %d]\n", status);
        group.clear();
    }
    std::fflush(stdout);
    return 0;
}
