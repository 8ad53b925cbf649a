// The walk of kenx: one file argument, as a plain file or as an archive walked member by
// member, each file or member sent to the reader of its kind.
#ifndef VEK_KENX_INSPECT_H
#define VEK_KENX_INSPECT_H

#include "formats.h"

// Returns INSPECT_END_RUN when the run must end now, else INSPECT_GO_ON.
int inspect_argument(const char* arg_name);

// Clears the current-file record.
void reset_walk();

#endif
