/*
 * Gives callers a pointer to static text, which they must not free.
 */
#include "greeting.h"

const char *greeting(void)
{
    return GREETING;
}
