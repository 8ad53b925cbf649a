// segsplit, the executable splitter: its entry, for its main, the tests and the fuzz target.
#ifndef VEK_SEGSPLIT_H
#define VEK_SEGSPLIT_H

// Runs segsplit once over an argument vector and returns its exit status; safe to call again
// in the same process.
int segsplit_main(int argc, char** argv);

#endif
