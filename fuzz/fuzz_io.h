// Shared plumbing of the fuzz targets: a private scratch folder per fuzzing process, the
// input files written there, and the programs' reports sent to the null device.
#ifndef VEK_FUZZ_IO_H
#define VEK_FUZZ_IO_H

#include <cstddef>
#include <cstdint>

// Creates the scratch folder (on a memory file system where there is one) and sends the
// program's stdout and stderr streams to the null device.  The fuzzer keeps its own stream and
// the sanitizers write to the descriptor, so their reports still show.
void fuzz_setup();

// The full path of `name` in the scratch folder, as a text that lives as long as the process.
char* fuzz_path(const char* name);

// Writes `size` bytes to the file `path`, replacing what was there.
void fuzz_write(const char* path, const std::uint8_t* data, std::size_t size);

#endif
