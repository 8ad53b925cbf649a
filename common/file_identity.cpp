// same_file: two names reach one file when the host spells them alike or both lead to one
// existing file.  The host-specific halves are file_identity_posix.cpp and
// file_identity_windows.cpp.
#include "file_identity.h"

#include <vector>

std::string join_clean(const std::string& root, const std::string& rest, char sep,
                       const char* seps)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find_first_of(seps, start);
        if (end == std::string::npos) end = rest.size();
        std::string part = rest.substr(start, end - start);
        if (part == "..") {
            // Above a relative name's start, ".." stays: only a root stops it.
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (root.empty())
                parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out = root;
    for (size_t k = 0; k < parts.size(); k++) {
        if (k > 0) out += sep;
        out += parts[k];
    }
    return out;
}


bool same_file(const char* a, const char* b)
{
    if (same_name(a, b)) return true;
    file_id ia, ib;
    return file_identity(a, ia) && file_identity(b, ib) && ia == ib;
}
