// kenx, the object inspector: its entry, for main.cpp, the tests and the fuzz targets.
#ifndef VEK_KENX_H
#define VEK_KENX_H

// Runs kenx once over an argument vector and returns its exit status; safe to call again in
// the same process.
int kenx_main(int argc, char** argv);

#endif
