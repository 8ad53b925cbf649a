// vek-capture --passes: what identifies the passes that vek runs, for a build cache's compiler
// check.
#pragma once

#include <string>

// Prints the program search list and the commands of a dry run of `vek` under every model
// letter, with a size and a digest of vek, of every pass program in a search folder and of
// every rule file in the optimizer's rule folders.  Returns 0, or 1 when a dry run failed or
// vek cannot be started.
int print_passes(const std::string& vek);
