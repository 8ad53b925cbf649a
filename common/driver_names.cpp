// The recognition of a temporary name.
#include "driver_names.h"

// The names TEMP_NAME_FORMAT makes: "$$", the digits of the number, "$".
size_t temp_name_length(const std::string& text, size_t at)
{
    if (text.compare(at, 2, "$$") != 0) return 0;
    size_t end = at + 2;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') end++;
    if (end == at + 2 || end == text.size() || text[end] != '$') return 0;
    return end + 1 - at;
}
