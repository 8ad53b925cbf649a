// Seventh-edition executables: a header of eight little-endian 16-bit words, then the text and
// the data.  They are dumped and sized; their symbols are never listed.
#include <cstdio>

#include "formats.h"
#include "hexdump.h"
#include "input.h"
#include "records.h"
#include "report.h"

namespace {

struct v7_header {
    std::int32_t a_magic;
    std::int32_t a_text;
    std::int32_t a_data;
    std::int32_t a_bss;
    std::int32_t a_entry;
};

constexpr int V7_HEADER_WORDS = 8;
constexpr int V7_HEADER_LEN = 2 * V7_HEADER_WORDS;

v7_header cur_v7;

void read_v7_header()
{
    std::int32_t words[V7_HEADER_WORDS];
    for (int k = 0; k < V7_HEADER_WORDS; k++) {
        int w = read_word();
        words[k] = w < 0 ? 0 : w;  // a word cut short by the end of the file reads as 0
    }
    cur_v7.a_magic = words[0];
    cur_v7.a_text = words[1];
    cur_v7.a_data = words[2];
    cur_v7.a_bss = words[3];
    cur_v7.a_entry = words[5];
}

const char* v7_kind_name(std::int32_t magic)
{
    switch (magic) {
    case 0405: return " overlay";
    case 0407: return " impure";
    case 0410: return " read-only text";
    case 0411: return " pure";
    case 0413: return " demand load";
    default: return " (unknown)";
    }
}

void print_v7_size()
{
    print_size_row(cur_v7.a_text, cur_v7.a_data, cur_v7.a_bss, cur_file.name, nullptr);
}

void dump_v7()
{
    std::printf("TYPE:%s\n", v7_kind_name(cur_v7.a_magic));
    if (cur_v7.a_entry != 0) std::printf("a_entry  = 0x%08lx\n", hex32(cur_v7.a_entry));
    std::fputc('\n', stdout);
    print_v7_size();
    std::fputc('\n', stdout);
    std::fputs("TEXTSEG\n", stdout);
    seek_input(V7_HEADER_LEN);
    dump_bytes_from_file(cur_v7.a_text);
    std::fputs("DATASEG\n", stdout);
    seek_input(V7_HEADER_LEN + cur_v7.a_text);
    dump_bytes_from_file(cur_v7.a_data);
}

}  // namespace

int inspect_v7()
{
    read_v7_header();
    if (options.personality == PERS_NM) {
        show_error(ERR_V7_SYMBOLS);
        return INSPECT_END_RUN;
    }
    if (options.personality == PERS_SIZE)
        print_v7_size();
    else
        dump_v7();
    return INSPECT_GO_ON;
}
