// The one platform service the image tools need beyond stdio: telling whether two names reach
// the same file (same name, another path, a hard or symbolic link), so that an output never
// replaces one of the inputs.
#ifndef VEK_IMAGETOOLS_SAME_FILE_H
#define VEK_IMAGETOOLS_SAME_FILE_H

// True when both names refer to one existing file, or are the same text.
bool same_file(const char* a, const char* b);

#endif
