// The fixtures of the truncation sweep and of the fuzz seed corpora: small files built byte by
// byte with the builders of the inspector and image tool tests, covering every format each
// reader takes.
#ifndef VEK_TESTS_FIXTURE_SET_H
#define VEK_TESTS_FIXTURE_SET_H

#include <string>
#include <vector>

#include "fixtures.h"

struct fixture {
    std::string name;
    bytes data;
};

// Inputs of kenx: object module files, archives, executables in every byte order and
// header length, seventh-edition executables.
std::vector<fixture> kenx_fixtures();

// Boot executables for romweld: symbol tables with __seg slots in text, data and bss, plain
// and A_SEP, short and long headers.
std::vector<fixture> boot_fixtures();

// Executables laid out after the boot one, and split by segsplit: plain and A_SEP, short and
// long headers, empty data.
std::vector<fixture> exec_fixtures();

// Header fields as the image tools read them (little-endian).
struct image_fields {
    unsigned flags, hlen;
    std::int64_t text, data;
};
image_fields image_fields_of(const bytes& exe);

#endif
