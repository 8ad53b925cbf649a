// The symbol list's start and its line prefix; the filter and the rest of the printer are
// inline in symbol_list.h, for the long listings of archives.
#include "symbol_list.h"

#include <cstdio>

#include "records.h"

nm_line_prefix start_nm_listing()
{
    if (options.several_files && options.prefix_file_name == 0)
        std::printf("\n%s:\n", cur_file.name);
    nm_line_prefix prefix = {cur_file.name, 0, 0, 0, false};
    if (options.prefix_file_name) {
        prefix.name_len = std::strlen(prefix.name);
        prefix.len = prefix.name_len + 2;
    }
    // A very long file name makes every line take the plain way.
    prefix.line_room = prefix.len + NM_FIELDS_LEN + SHORT_NAME_LEN + 1;
    prefix.fast = prefix.line_room <= listing_block::SIZE;
    return prefix;
}

char* put_nm_prefix(char* at, const nm_line_prefix& prefix)
{
    if (prefix.len == 0) return at;
    at = put_listing(at, prefix.name, prefix.name_len);
    return put_listing(at, ": ", 2);
}
