// Object module files: the reader of one module (header, symbol table, string table) and the
// three printers (dump with its byte-code listing, size row, symbol list).  The layout is in
// object_format.h, the symbol list's letters and lines in symbol_list.h.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "formats.h"
#include "hexdump.h"
#include "input.h"
#include "listing.h"
#include "object_format.h"
#include "records.h"
#include "report.h"
#include "symbol_list.h"

// The sizes a module adds to the size table: segments 1 to 4 count as data, 0 and 5 to 15 as
// text, and common symbols (imported or local) as bss.
struct module_sizes {
    std::int32_t text = 0, data = 0, bss = 0;
};

// The module being read: its header and its tables.  One module is held at a time; its
// tables are freed when it is done.
struct current_module {
    module_header header;
    obj_symbol* symbols;
    const char** sym_names;
    char* string_table;       // the module's own copy of its string table
    const char* strings;      // the table read: string_table, or in place in the input buffer
    std::int64_t string_pos;  // where the string table starts in the file
    bool symbols_cut;         // the file ends inside the symbol table
};
static current_module cur_module;

static const char* const reloc_size_names[4] = {"ERR", "DB", "DW", "DD"};
// The dump's type letter by the absolute bit and the segment; the flag characters show four
// more bits, and a type word with any other bit set is shown whole.
static const char dump_type_letters[] = "T12D456789abcdeUAhijklmnopqrstuv";
constexpr std::int32_t DUMP_LETTER_BITS = SYM_ABSOLUTE | SYM_SEGMENT_MASK;
constexpr std::int32_t DUMP_UNNAMED_BITS =
    SYM_TYPE_MASK & ~(SYM_COMMON | SYM_NOTE_N | SYM_EXPORT | SYM_IMPORT | DUMP_LETTER_BITS);

static void release_module()
{
    std::free(cur_module.symbols);
    std::free(cur_module.sym_names);
    std::free(cur_module.string_table);
    cur_module = current_module();
}

// ---- Reader ---------------------------------------------------------------------------------

static void read_module_header()
{
    module_header& h = cur_module.header;
    h.byte_pos = read_long();
    h.bin_len = read_long();
    h.string_len = read_word();
    h.version = read_word();
    read_long();  // not interpreted
    unsigned char codes[SIZE_CODE_BYTES];
    int got = read_bytes(codes, SIZE_CODE_BYTES);
    for (int k = got; k < SIZE_CODE_BYTES; k++) codes[k] = 0;
    // Two bits per segment: the last code byte holds segments 0 to 3, the first 12 to 15, and
    // the lowest segment of a byte is in its bits 0-1.
    for (int s = 0; s < SEGMENTS; s++) {
        int code = (codes[SIZE_CODE_BYTES - 1 - s / 4] >> (2 * (s % 4))) & 3;
        h.seg_size[s] = read_sized(code);
    }
    h.sym_count = read_word();
}

// One symbol table entry, value by value; false when the file ends before its flags.
static bool read_symbol(obj_symbol& sym)
{
    int name_offset = read_word();
    int flags = read_word();
    if (name_offset < 0 || flags < 0) return false;
    sym.name_offset = name_offset;
    sym.flags = flags;
    sym.value = read_sized(flags >> SYM_SIZE_CODE_SHIFT);
    return true;
}

// The fast path of read_symbol: decodes entries straight out of the input buffer while the
// longest entry still fits there.  Returns how many of the `count` from `first` on it decoded.
static std::size_t decode_buffered_symbols(std::size_t first, std::size_t count)
{
    std::size_t avail;
    const unsigned char* start = buffered_input(&avail);
    const unsigned char* p = start;
    const unsigned char* last = avail >= SYM_ENTRY_MAX ? start + (avail - SYM_ENTRY_MAX) : nullptr;
    std::size_t i = first;
    for (; i < count && last && p <= last; i++) {
        int flags = int(decode_word(p + 2, LITTLE_ENDIAN_ORDER));
        int code = flags >> SYM_SIZE_CODE_SHIFT;
        // Four value bytes are always there to read; the size code says how many of them count.
        std::uint32_t four = decode_long(p + 4, LITTLE_ENDIAN_ORDER);
        cur_module.symbols[i].name_offset = int(decode_word(p, LITTLE_ENDIAN_ORDER));
        cur_module.symbols[i].flags = flags;
        cur_module.symbols[i].value = std::int32_t(four & VALUE_MASK[code]);
        p += SYM_ENTRY_HEAD + ((1 << code) >> 1);  // widths 0, 1, 2, 4: the next entry's place
    }
    skip_buffered_input(std::size_t(p - start));
    return i - first;
}

// The symbol table.  When the file ends inside it, symbols_cut is set and the entries the
// file does not hold read as zero.
static int read_symbols()
{
    if (cur_module.header.sym_count < 0) return show_error(ERR_BAD_SYMBOL_TABLE);
    std::size_t count = std::size_t(cur_module.header.sym_count);
    // One element more than needed so that a count of 0 still gets a table.
    obj_symbol* symbols = static_cast<obj_symbol*>(std::malloc((count + 1) * sizeof(obj_symbol)));
    cur_module.symbols = symbols;
    cur_module.sym_names =
        static_cast<const char**>(std::malloc((count + 1) * sizeof(const char*)));
    if (!symbols || !cur_module.sym_names) return show_error(ERR_OUT_OF_MEMORY);
    std::size_t i = 0;
    while (i < count) {
        i += decode_buffered_symbols(i, count);
        if (i == count) break;
        // Near the end of the buffer or of the file: one entry the plain way.
        if (!read_symbol(symbols[i])) {
            cur_module.symbols_cut = true;
            std::memset(symbols + i, 0, (count - i) * sizeof(obj_symbol));
            return 0;
        }
        i++;
    }
    return 0;
}

static_assert(input_buffer::SLACK >= LISTING_STRING_SLACK, "names in place are copied in words");

// The string table.  With `in_place`, a table that lies whole in the input buffer and ends in
// a NUL is used where it lies, with no copy.  The symbol list asks for that: it reads nothing
// more until it has printed every name.
static int read_strings(bool in_place)
{
    std::int32_t len = cur_module.header.string_len < 0 ? 0 : cur_module.header.string_len;
    cur_module.header.string_len = len;
    cur_module.string_pos = input_pos();
    std::size_t avail;
    const unsigned char* here = buffered_input(&avail);
    if (in_place && len > 0 && avail >= std::size_t(len) && here[len - 1] == 0) {
        cur_module.strings = reinterpret_cast<const char*>(here);
        skip_buffered_input(std::size_t(len));
        return 0;
    }
    // The symbol list copies names in words: room for that past the last NUL.
    cur_module.string_table =
        static_cast<char*>(std::malloc(std::size_t(len) + 1 + LISTING_STRING_SLACK));
    if (!cur_module.string_table) return show_error(ERR_OUT_OF_MEMORY);
    int got = read_bytes(reinterpret_cast<unsigned char*>(cur_module.string_table), len);
    // What the file does not hold reads as zero, and the table always ends in a NUL.
    std::memset(cur_module.string_table + got, 0,
                std::size_t(len - got) + 1 + LISTING_STRING_SLACK);
    cur_module.strings = cur_module.string_table;
    return 0;
}

// The size table shows no names: the string table is only passed over.
static void skip_strings()
{
    std::int32_t len = cur_module.header.string_len < 0 ? 0 : cur_module.header.string_len;
    seek_input(input_pos() + len);
}

// A symbol's name in the string table; a name offset beyond the table gives the empty name at
// its end.
static const char* symbol_name(const obj_symbol& sym)
{
    static const char empty_name[LISTING_STRING_SLACK + 1] = {};
    if (sym.name_offset >= cur_module.header.string_len) return empty_name;
    return cur_module.strings + sym.name_offset;
}

// Every symbol's name, for the relocations of the byte-code listing.
static void name_symbols()
{
    for (std::int32_t i = 0; i < cur_module.header.sym_count; i++)
        cur_module.sym_names[i] = symbol_name(cur_module.symbols[i]);
}

static module_sizes sizes_of_module()
{
    module_sizes m;
    for (int s = 0; s < SEGMENTS; s++) {
        if (s >= 1 && s <= 4)
            m.data = add32(m.data, cur_module.header.seg_size[s]);
        else
            m.text = add32(m.text, cur_module.header.seg_size[s]);
    }
    for (std::int32_t k = 0; k < cur_module.header.sym_count; k++) {
        std::int32_t sym_type = cur_module.symbols[k].flags & SYM_TYPE_MASK;
        if (sym_type == SYM_IMPORT_COMMON || sym_type == SYM_LOCAL_COMMON)
            m.bss = add32(m.bss, cur_module.symbols[k].value);
    }
    return m;
}

// ---- Printers -------------------------------------------------------------------------------

// The note that the file ends inside the symbol table, in every personality.
static void note_symbols_cut() { std::fputs("!!! EOF in symbol table\n", stdout); }

static void dump_module_header()
{
    const module_header& h = cur_module.header;
    std::printf("MODULE  '%s'\n", cur_module.string_table);
    std::printf("BYTEPOS %08lx\n", hex32(h.byte_pos));
    std::printf("BINLEN  %08lx\n", hex32(h.bin_len));
    // The table's offset in the whole file; past 4 GiB (big archives) the high digits lead.
    std::int64_t string_pos = cur_module.string_pos;
    unsigned long pos_high = (unsigned long)std::uint32_t(std::uint64_t(string_pos) >> 32);
    unsigned long pos_low = (unsigned long)std::uint32_t(string_pos);
    if (pos_high)
        std::printf("STRINGS %lx%08lx +%04lx\n", pos_high, pos_low, hex32(h.string_len));
    else
        std::printf("STRINGS %04lx +%04lx\n", pos_low, hex32(h.string_len));
    std::printf("VERSION %d.%d\n", int(h.version / 256), int(h.version % 256));
    for (int s = 0; s < SEGMENTS; s++)
        if (h.seg_size[s] != 0)
            std::printf("SEG%x %08lx\n", unsigned(s), hex32(h.seg_size[s]));
    std::printf("\n");
    std::printf("SYMS %u\n", unsigned(h.sym_count));
}

// The symbol lines of the dump.
static void dump_symbols()
{
    for (std::int32_t i = 0; i < cur_module.header.sym_count; i++) {
        const obj_symbol& sym = cur_module.symbols[i];
        std::int32_t sym_type = sym.flags & SYM_TYPE_MASK;
        std::printf("SYM %-4d %08lx ", int(i), hex32(sym.value));
        std::fputc((sym_type & SYM_COMMON) ? 'C' : '.', stdout);
        std::fputc((sym_type & SYM_NOTE_N) ? 'N' : '.', stdout);
        std::fputc((sym_type & SYM_EXPORT) ? 'E' : '.', stdout);
        std::fputc((sym_type & SYM_IMPORT) ? 'I' : '.', stdout);
        std::fputc(dump_type_letters[sym_type & DUMP_LETTER_BITS], stdout);
        if (sym_type & DUMP_UNNAMED_BITS) std::printf(" %04x", unsigned(sym_type));
        std::printf(" %s\n", cur_module.sym_names[i]);
    }
    std::printf("\n");
}

// The symbol list, formatted by hand into the listing block: archives of many modules make it
// long.
static void list_symbols()
{
    const nm_line_prefix prefix = start_nm_listing();
    const obj_symbol* syms = cur_module.symbols;
    const std::int32_t count = cur_module.header.sym_count;
    char* at = open_listing();
    for (std::int32_t i = 0; i < count; i++) {
        nm_symbol sym = object_nm_symbol(syms[i]);
        if (!sym.listed) continue;
        const char* name = symbol_name(syms[i]);
        if (prefix.fast)
            at = put_nm_line_fast(at, prefix, sym, name);
        else
            at = put_nm_line(at, prefix, sym, name);
    }
    close_listing(at);
    end_listing();
}

// The target of a symbol relocation; an index outside the table names no symbol.
static void print_reloc_symbol(std::int32_t index)
{
    if (index < 0)
        std::fputs("<no symbol>", stdout);
    else if (index >= cur_module.header.sym_count)
        std::printf("<no symbol %ld>", long(index));
    else
        std::fputs(cur_module.sym_names[index], stdout);
}

// Lists the module's byte code with its relocations and raw bytes, then returns to where the
// next module header starts.
static void dump_byte_code()
{
    std::int64_t resume = input_pos();
    seek_input(cur_file.member_base + cur_module.header.byte_pos);
    std::printf("\nBYTECODE\n");
    int reloc_size = 0;
    for (;;) {
        int c = read_byte();
        if (c <= OP_END) break;
        if (c < OP_SKIP) {
            std::printf("RELSZ %d\n", c);
            reloc_size = c > RELOC_SIZE_MAX ? RELOC_SIZE_MAX : c;
        } else if (c < OP_SEGMENT) {
            std::printf("SKP %ld\n", long(read_sized(c & OP_LOW)));
        } else if (c < OP_UNKNOWN) {
            std::printf("SEG %x\n", unsigned(c & OP_LOW));
        } else if (c < OP_RAW) {
            std::printf("CODE %02x - unknown\n", unsigned(c));
            break;
        } else if (c < OP_SEG_RELOC) {
            int n = (c & (RAW_MAX - 1)) ? (c & (RAW_MAX - 1)) : RAW_MAX;
            if (!dump_bytes_from_file(n)) break;
        } else if (c < OP_SYM_RELOC) {
            std::int32_t offset = read_sized(reloc_size);
            std::printf("%s SEG%x%s%s", reloc_size_names[reloc_size], unsigned(c & OP_LOW),
                        (c & RELOC_PC) ? "-PC" : "", (c & RELOC_UNSURE) ? "+?" : "");
            if (offset != 0) std::printf("+0x%04lx", hex32(offset));
            std::fputc('\n', stdout);
        } else if (c & RELOC_BAD_BITS) {
            std::printf("CODE %02x - unknown\n", unsigned(c));
            break;
        } else {
            std::int32_t index = (c & RELOC_WORD_INDEX) ? read_word() : read_byte();
            std::int32_t offset = read_sized(c & RELOC_OFFSET_CODE);
            std::printf("%s ", reloc_size_names[reloc_size]);
            print_reloc_symbol(index);
            if (c & RELOC_PC) std::fputs("-PC", stdout);
            if (offset != 0) std::printf("+0x%04lx", hex32(offset));
            std::fputc('\n', stdout);
        }
    }
    std::printf("\n");
    seek_input(resume);
}

// One module from its header on: read, then printed for the personality.  Its row shows its
// own sizes and adds them to the grand totals once.  Returns -1 when the module could not be
// read; the next one cannot be found then.
static int inspect_module(const char* file_name, const char* archive_name)
{
    read_module_header();
    if (read_symbols() < 0) return -1;
    if (cur_module.symbols_cut) note_symbols_cut();
    if (options.personality == PERS_SIZE) {
        skip_strings();
    } else if (read_strings(options.personality == PERS_NM) < 0) {
        return -1;
    }
    if (options.personality == PERS_DUMP) {
        name_symbols();
        dump_module_header();
        dump_symbols();
    } else if (options.personality == PERS_NM) {
        list_symbols();
    }
    if (options.personality != PERS_NM) {
        module_sizes m = sizes_of_module();
        if (archive_name)
            print_size_row(m.text, m.data, m.bss, archive_name, file_name);
        else
            print_size_row(m.text, m.data, m.bss, file_name, nullptr);
    }
    if (options.personality == PERS_DUMP) dump_byte_code();
    return 0;
}

// The module loop of one object file or archive member.
void inspect_object_file(const char* file_name, const char* archive_name, int module_count)
{
    for (int i = 1; i <= module_count; i++) {
        if (i != 1 && options.personality == PERS_DUMP) std::printf("OBJECTSECTION %d\n", i);
        int result = inspect_module(file_name, archive_name);
        release_module();
        if (result < 0) break;
    }
}
