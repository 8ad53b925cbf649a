// Outputs that come into being whole or not at all, for romweld and segsplit.  An output that
// is a regular file, or a name not there yet, is written under a name claimed beside it and
// renamed over its name only once the run has succeeded; a failed or interrupted run leaves
// the name as it found it, and an interrupt removes the claimed files before the program ends.
// A symbolic link is followed: the file it leads to is replaced, the link stays.  An output
// that is no regular file (a device, a pipe, the name of an open descriptor) is written in
// place.  POSIX and Windows each have their own source.
#ifndef VEK_COMMON_WHOLE_OUTPUT_H
#define VEK_COMMON_WHOLE_OUTPUT_H

#include <cstdio>
#include <string>

// The most outputs one run holds claimed at once (segsplit's three).
constexpr int MAX_WHOLE_OUTPUTS = 3;

struct whole_output {
    std::string name;      // as typed
    std::string target;    // the file the name leads to once its symbolic links are followed
    bool in_place = false;  // written under its own name: no regular file
    std::string claimed;   // the name written until the run succeeds; empty while none is held
};

// Fills `out` for the output `name`: where its links lead, and whether that is a name that
// stands for an open descriptor.  Creates nothing.
void resolve_output(const char* name, whole_output& out);

// Do two resolved outputs reach one file: the same existing file, or the same name in one
// folder (a file that neither run has made yet)?
bool same_output(const whole_output& a, const whole_output& b);

// The host halves: the folder part of `name` with its last separator ("" for a bare name);
// the claimed file of `out` renamed over its target (false when it cannot be), or removed,
// each in one step that an interrupt does not split.
std::string output_folder(const std::string& name);
bool put_claimed_in_place(whole_output& out);
void remove_claimed(whole_output& out);

// Opens the resolved output for writing in `mode` ("wb", or "w" for text).  A regular file is
// tested for writing as opening it would test it, then a new file is claimed beside its
// target (named after `tool` and the process), with the target's permission bits where it
// exists.  Returns nullptr, with nothing made, when the output cannot be opened.
std::FILE* open_whole_output(whole_output& out, const char* mode, const char* tool);

// Renames the claimed file of each of the `count` outputs over its target, in order; their
// streams are closed.  False when one cannot be renamed; that one and those after it stay
// claimed.
bool keep_outputs(whole_output* outs, int count);

// Removes the claimed files that the outputs still hold.
void drop_outputs(whole_output* outs, int count);

#endif
