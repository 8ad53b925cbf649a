// The end-of-run check of standard output that kenx, romweld and segsplit share: a report that
// could not be written (a full disk, a closed pipe, a file-size limit) never passes for success.
#ifndef VEK_STDOUT_STATUS_H
#define VEK_STDOUT_STATUS_H

#include <cstdio>

// Sends out what standard output still buffers; true when it could not take everything
// written to it.  The error is cleared for a later run in the same process.
inline bool stdout_failed()
{
    bool failed = std::fflush(stdout) != 0 || std::ferror(stdout);
    std::clearerr(stdout);
    return failed;
}

#endif
