// Executables for the image tool tests: a header, text, data, and an optional symbol table.
#ifndef VEK_TESTS_IMAGE_FIXTURE_H
#define VEK_TESTS_IMAGE_FIXTURE_H

#include <map>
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

// The names in a scratch directory, sorted.
std::vector<std::string> names_in(const scratch& s);

// What is in a folder: every name, with the bytes of a file or the target of a link (a folder
// or a special file is only named).
std::map<std::string, std::string> folder_state(const std::string& dir);

#endif
