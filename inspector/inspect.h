// The walk of kenx: one file argument, as a plain file or as an archive walked member by
// member, each file or member sent to the reader of its kind.
#ifndef VEK_KENX_INSPECT_H
#define VEK_KENX_INSPECT_H

// What an inspection step hands back up the descent: go on, or end the run now with status 1
// (a seventh-edition file met the symbol lister).
constexpr int INSPECT_GO_ON = 0;
constexpr int INSPECT_END_RUN = 1;

int inspect_argument(const char* arg_name);

// Clears the current-file record.
void reset_walk();

#endif
