// The file kinds kenx reads, each with its reader and the printers of the three
// personalities in its own file: object module files (object_module.cpp), executables
// (exec.cpp) and seventh-edition executables (v7_exec.cpp).  The walk calls them with the
// input at the first byte of the file or member.
#ifndef VEK_KENX_FORMATS_H
#define VEK_KENX_FORMATS_H

#include <cstdint>

// The first bytes that tell the kinds apart.
constexpr std::uint8_t OBJECT_MAGIC_0 = 0xA3;  // then OBJECT_MAGIC_1, the module count, a checksum
constexpr std::uint8_t OBJECT_MAGIC_1 = 0x86;
constexpr std::uint8_t V7_MAGIC_1 = 0x01;      // second byte of a seventh-edition executable
constexpr int KIND_TEST_LEN = 5;               // bytes the kind test reads

// What an inspection step hands back up the descent: go on, or end the run now with status 1
// (a seventh-edition file met the symbol lister).
constexpr int INSPECT_GO_ON = 0;
constexpr int INSPECT_END_RUN = 1;

// Object module files: every module in turn, from the file header on.  One module's tables
// are held at a time and freed when the module is done.
void inspect_object_file(const char* file_name, const char* archive_name, int module_count);

// Executables.
void inspect_exec();

// Seventh-edition executables; returns INSPECT_END_RUN when the symbol lister meets one.
int inspect_v7();

#endif
