// same_file: two names reach one file when the host spells them alike or both lead to one
// existing file.  The host-specific halves are file_identity_posix.cpp and
// file_identity_windows.cpp.
#include "file_identity.h"

bool same_file(const char* a, const char* b)
{
    if (same_name(a, b)) return true;
    file_id ia, ib;
    return file_identity(a, ia) && file_identity(b, ib) && ia == ib;
}
