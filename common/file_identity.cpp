#include "file_identity.h"

bool same_file(const char* a, const char* b)
{
    if (same_name(a, b)) return true;
    file_id ia, ib;
    return file_identity(a, ia) && file_identity(b, ib) && ia == ib;
}
