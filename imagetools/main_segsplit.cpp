// segsplit: writes an executable's text and data as raw files and their sizes for assembler
// source.
#include "segsplit.h"

int main(int argc, char** argv) { return segsplit_main(argc, argv); }
