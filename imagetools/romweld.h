// romweld, the memory image builder: its entry, for its main, the tests and the fuzz target.
#ifndef VEK_ROMWELD_H
#define VEK_ROMWELD_H

// Runs romweld once over an argument vector and returns its exit status; safe to call again
// in the same process.
int romweld_main(int argc, char** argv);

#endif
