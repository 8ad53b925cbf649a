// Writes the seed corpora of the fuzz targets from the test fixtures:
//   fuzz_seeds DIR  ->  DIR/kenx/*, DIR/romweld/*, DIR/segsplit/*
// A kenx seed starts with a byte that says whether the target hands the rest over as a plain
// file (0) or as an archive member (1); every fixture is written both ways.
// A romweld seed is the boot executable's length (two bytes, low first), the boot executable
// and the executable placed after it, as the romweld target splits its input.
#include <cstdio>
#include <filesystem>

#include "fixture_set.h"

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
        return 2;
    }
    fs::path root = argv[1];
    for (const char* sub : {"kenx", "romweld", "segsplit"}) fs::create_directories(root / sub);

    std::vector<fixture> boots = boot_fixtures(), execs = exec_fixtures();
    auto kenx_seed = [&](const fixture& f) {
        for (std::uint8_t how : {0, 1}) {
            bytes seed = {how};
            put_bytes(seed, f.data);
            write_file((root / "kenx" / (f.name + (how ? ".member" : ""))).string(), seed);
        }
    };
    for (const fixture& f : kenx_fixtures()) kenx_seed(f);
    for (const auto* set : {&boots, &execs})
        for (const fixture& f : *set) {
            kenx_seed(f);
            write_file((root / "segsplit" / f.name).string(), f.data);
        }
    for (const fixture& boot : boots)
        for (const fixture& next : execs) {
            bytes seed;
            put_u16(seed, unsigned(boot.data.size()));
            put_bytes(seed, boot.data);
            put_bytes(seed, next.data);
            write_file((root / "romweld" / (boot.name + "+" + next.name)).string(), seed);
        }
    return 0;
}
