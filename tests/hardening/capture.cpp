/*
 * Points descriptors 1 and 2 at files while the callback runs, then restores them from duplicates
 * and reads the files back.
 */
#include "capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "fixtures.h"
#include "run.h"

captured capture(const std::string& dir, const std::function<int()>& run)
{
    std::string out_path = dir + "/captured-out", err_path = dir + "/captured-err";
    // Otherwise text buffered earlier would land in the capture files.
    std::fflush(stdout);
    std::fflush(stderr);
    int saved_out = dup(1), saved_err = dup(2);
    int out_fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    close(out_fd);
    close(err_fd);

    captured c;
    c.status = run();

    // The buffers must empty while 1 and 2 still name the files, or the output escapes the
    // capture.
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(saved_out, 1);
    dup2(saved_err, 2);
    close(saved_out);
    close(saved_err);
    c.out = read_file(out_path);
    c.err = read_file(err_path);
#ifdef _WIN32
    // The reports are text: on Windows their lines end in CR LF.
    c.out = text_lines(c.out);
    c.err = text_lines(c.err);
#endif
    return c;
}
