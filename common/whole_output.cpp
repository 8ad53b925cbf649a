// What the outputs of romweld and segsplit do alike on every host; the host halves are
// whole_output_posix.cpp and whole_output_windows.cpp.
#include "whole_output.h"

#include "file_identity.h"

bool same_output(const whole_output& a, const whole_output& b)
{
    if (same_file(a.target.c_str(), b.target.c_str())) return true;
    std::string fa = output_folder(a.target), fb = output_folder(b.target);
    std::string la = a.target.substr(fa.size()), lb = b.target.substr(fb.size());
    // With targets "a.bin" and "./a.bin" the folders are "" and "./"; the empty one becomes "." so
    // that same_file has a folder to look up.
    if (fa.empty()) fa = ".";
    if (fb.empty()) fb = ".";
    return same_name(la.c_str(), lb.c_str()) && same_file(fa.c_str(), fb.c_str());
}

bool keep_outputs(whole_output* outs, int count)
{
    for (int i = 0; i < count; i++) {
        whole_output& out = outs[i];
        // Nothing is claimed for an output written in place.
        if (out.claimed.empty()) continue;
        if (!put_claimed_in_place(out)) return false;
        // Cleared only after the rename, since the POSIX unhold finds the name by this string's
        // pointer; drop_outputs then skips it.
        out.claimed.clear();
    }
    return true;
}

void drop_outputs(whole_output* outs, int count)
{
    for (int i = 0; i < count; i++) {
        whole_output& out = outs[i];
        if (out.claimed.empty()) continue;
        remove_claimed(out);
        out.claimed.clear();
    }
}
