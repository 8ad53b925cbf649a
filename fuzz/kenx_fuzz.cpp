// Fuzz target for kenx in one personality (KENX_FUZZ_ARGV0 picks it by program name).  The
// first byte chooses how the rest is handed over: even, as a plain file; odd, as the single
// member of an archive.
#include <cstddef>
#include <cstdint>

#include "fixtures.h"
#include "fuzz_io.h"
#include "kenx.h"

namespace {
char* plain;
char* archive;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_setup();
    plain = fuzz_path("f");
    archive = fuzz_path("a.a");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    bool as_member = size > 0 && (data[0] & 1);
    const std::uint8_t* file = size > 0 ? data + 1 : data;
    std::size_t len = size > 0 ? size - 1 : 0;
    if (as_member) {
        bytes wrapped = archive_bytes({{"m.o/", bytes(file, file + len)}});
        fuzz_write(archive, wrapped.data(), wrapped.size());
    } else {
        fuzz_write(plain, file, len);
    }
    char argv0[] = KENX_FUZZ_ARGV0;
    char* argv[] = {argv0, as_member ? archive : plain, nullptr};
    kenx_main(2, argv);
    return 0;
}
