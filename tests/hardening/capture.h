// Runs one of the programs in this process with its standard output and standard error sent
// to files, and hands back what it wrote and the status it returned.
#ifndef VEK_TESTS_CAPTURE_H
#define VEK_TESTS_CAPTURE_H

#include <functional>
#include <string>

struct captured {
    int status = -1;
    std::string out;
    std::string err;
};

// `dir` holds the two capture files.
captured capture(const std::string& dir, const std::function<int()>& run);

#endif
