// Fuzz target for romweld: the bytes hold a boot executable and one more.  The first two bytes
// give the boot executable's length (low byte first, cut to what is there); the rest after it
// is the second executable.
#include <cstddef>
#include <cstdint>

#include "fuzz_io.h"
#include "romweld.h"

namespace {
char* image;
char* boot_name;
char* second_name;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_setup();
    image = fuzz_path("mem.bin");
    boot_name = fuzz_path("boot.out");
    second_name = fuzz_path("a1.out");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::size_t boot_len = size >= 2 ? std::size_t(data[0] | data[1] << 8) : 0;
    const std::uint8_t* boot = size >= 2 ? data + 2 : data;
    std::size_t rest = size >= 2 ? size - 2 : size;
    if (boot_len > rest) boot_len = rest;
    fuzz_write(boot_name, boot, boot_len);
    fuzz_write(second_name, boot + boot_len, rest - boot_len);
    char argv0[] = "romweld";
    char* argv[] = {argv0, image, boot_name, second_name, nullptr};
    romweld_main(4, argv);
    return 0;
}
