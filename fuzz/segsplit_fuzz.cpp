// Fuzz target for segsplit: the bytes are the executable to split.
#include <cstddef>
#include <cstdint>

#include "fuzz_io.h"
#include "segsplit.h"

namespace {
char* input;
char* text;
char* data_file;
char* sizes;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Has to run first: until it sets the scratch folder, fuzz_path would give root paths such as
    // /a.out.
    fuzz_setup();
    input = fuzz_path("a.out");
    text = fuzz_path("text.bin");
    data_file = fuzz_path("data.bin");
    sizes = fuzz_path("sizes.asm");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Truncates the previous run's file, so a shorter input leaves no old tail.
    fuzz_write(input, data, size);
    char argv0[] = "segsplit";
    char* argv[] = {argv0, input, text, data_file, sizes, nullptr};
    // The 5 counts the program name and four paths, not the closing null.
    segsplit_main(5, argv);
    return 0;
}
