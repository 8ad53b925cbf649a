// same_file: two names reach one file when the host spells them alike or both lead to one
// existing file.  The host-specific halves are file_identity_posix.cpp and
// file_identity_windows.cpp.
#include "file_identity.h"

#include <utility>
#include <vector>

std::string join_clean(const std::string& root, const std::string& rest, char sep,
                       const char* seps)
{
    std::string out = root;
    out.reserve(root.size() + rest.size());
    // Where each component kept so far begins in `out` (its separator included), and whether it
    // is a ".." that a relative name keeps.
    std::vector<std::pair<size_t, bool>> kept;
    for (size_t start = 0; start <= rest.size();) {
        size_t end = rest.find_first_of(seps, start);
        if (end == std::string::npos) end = rest.size();
        size_t length = end - start;
        bool dot = length == 1 && rest[start] == '.';
        bool up = length == 2 && rest[start] == '.' && rest[start + 1] == '.';
        if (up && !kept.empty() && !kept.back().second) {
            out.resize(kept.back().first);
            kept.pop_back();
        } else if (length > 0 && !dot && !(up && !root.empty())) {
            // Above a relative name's start, ".." stays: only a root stops it.
            kept.emplace_back(out.size(), up);
            if (out.size() > root.size()) out += sep;
            out.append(rest, start, length);
        }
        start = end + 1;
    }
    return out;
}


bool same_file(const char* a, const char* b)
{
    if (same_name(a, b)) return true;
    file_id ia, ib;
    return file_identity(a, ia) && file_identity(b, ib) && ia == ib;
}
