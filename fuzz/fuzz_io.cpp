// The scratch folder, input files and silenced streams of the fuzz targets.
#include "fuzz_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

std::string scratch;

void remove_scratch()
{
    std::error_code ec;
    if (!scratch.empty()) std::filesystem::remove_all(scratch, ec);
}

}  // namespace

void fuzz_setup()
{
    if (!scratch.empty()) return;
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "";
    if (base.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        base = tmp && *tmp ? tmp : "/tmp";
    }
    std::string templ = base + "/vek-fuzz-XXXXXX";
    if (!mkdtemp(templ.data())) {
        std::perror("fuzz scratch folder");
        std::abort();
    }
    scratch = templ;
    std::atexit(remove_scratch);

    // glibc's standard streams are plain variables: the programs under test write through
    // them, while the fuzzer holds its own copy of the original stderr stream.
    std::FILE* null_out = std::fopen("/dev/null", "w");
    std::FILE* null_err = std::fopen("/dev/null", "w");
    if (!null_out || !null_err) std::abort();
    stdout = null_out;
    stderr = null_err;
}

char* fuzz_path(const char* name)
{
    return strdup((scratch + "/" + name).c_str());
}

void fuzz_write(const char* path, const std::uint8_t* data, std::size_t size)
{
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) std::abort();
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) std::abort();
        done += std::size_t(n);
    }
    close(fd);
}
