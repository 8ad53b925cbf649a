// The run records of kenx that every part reads, and the 32-bit arithmetic of its sizes.  Each
// record has one writer: the options are set by the entry (kenx.cpp) before the first file,
// the current file by the walk (inspect.cpp).
#ifndef VEK_KENX_RECORDS_H
#define VEK_KENX_RECORDS_H

#include <cstdint>

// Personalities: what is printed for each file.
constexpr int PERS_DUMP = 0;
constexpr int PERS_SIZE = 1;
constexpr int PERS_NM = 2;

// What the command line asks for.
struct kenx_options {
    int personality = PERS_DUMP;
    bool several_files = false;  // more than one file argument: headings and a Total row
    int prefix_file_name = 0;    // number of -o options seen
};
extern kenx_options options;

// The file argument being examined.
struct current_file {
    const char* name = nullptr;     // as typed; for an archive member, the archive's name
    std::int64_t member_base = 0;   // first data byte of the current archive member, else 0
};
extern current_file cur_file;

// Sizes are 32-bit quantities that wrap as on the original 32-bit platform.
inline std::int32_t add32(std::int32_t a, std::int32_t b)
{
    return std::int32_t(std::uint32_t(a) + std::uint32_t(b));
}
// A 32-bit value as the printf family takes it for %lx, identical where long has 32 or 64 bits.
inline unsigned long hex32(std::int32_t v) { return (unsigned long)std::uint32_t(v); }

#endif
