// Executables for the image tool tests: a header, text, data, and an optional symbol table.
#ifndef VEK_TESTS_IMAGE_FIXTURE_H
#define VEK_TESTS_IMAGE_FIXTURE_H

#include <string>
#include <vector>

#include "fixtures.h"

struct patch_symbol {
    std::string name;
    unsigned value;
    unsigned sclass;
};

// Header fields come from `f`, with text and data sizes taken from the segment bytes given
// and a_syms from the symbol count.  Text bytes are pattern(text, text_seed) and so on.
bytes make_exec(exec_fields f, const bytes& text, const bytes& data,
                const std::vector<patch_symbol>& symbols = {});

// A scratch directory removed at the end of each test.
struct scratch {
    std::string dir;
    scratch();
    ~scratch();
    std::string path(const std::string& name) const { return dir + "/" + name; }
};

#endif
