// The list of the pass programs and the recognition of a temporary name.
#include "driver_names.h"

const char* const PASS_PROGRAMS[] = {
    PASS_CPP,      PASS_CC1,      PASS_VANC,    PASS_OLDIFY,  PASS_PEEPR,
    PASS_KALV,     PASS_KALVM,    PASS_BRUN,    PASS_BRUNM,   PASS_HOST_CPP,
    PASS_HOST_CC1, PASS_HOST_OPT, PASS_HOST_AS, PASS_HOST_LD, PASS_GCC};
const size_t PASS_PROGRAM_COUNT = sizeof PASS_PROGRAMS / sizeof PASS_PROGRAMS[0];

// The names TEMP_NAME_FORMAT makes: "$$", the digits of the number, "$".
size_t temp_name_length(const std::string& text, size_t at)
{
    if (text.compare(at, 2, "$$") != 0) return 0;
    size_t end = at + 2;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') end++;
    if (end == at + 2 || end == text.size() || text[end] != '$') return 0;
    return end + 1 - at;
}
