// Object module files: the reader of one module (header, symbol table, string table) and the
// three printers (dump with its byte-code listing, size row, symbol list).  All fields are
// little-endian; byte_order stays 0 for these files.
#include <cstdlib>
#include <cstring>

#include "kenx.h"

struct module_header {
    std::int32_t byte_pos;  // byte code offset from the start of the file or member
    std::int32_t bin_len;
    std::int32_t string_len;
    std::int32_t version;  // high byte major, low byte minor
    std::int32_t seg_size[16];
    std::int32_t sym_count;  // -1 when the file ended before it
};

struct obj_symbol {
    std::int32_t name_offset;
    std::int32_t flags;  // low 14 bits: sym_type; bits 14-15: size code of value
    std::int32_t value;
};

constexpr std::int32_t SYM_TYPE_MASK = 0x3FFF;
constexpr std::int32_t SYM_IMPORT = 0x0040;
constexpr std::int32_t SYM_EXPORT = 0x0080;
constexpr std::int32_t SYM_NOTE_N = 0x0100;
constexpr std::int32_t SYM_COMMON = 0x2000;
constexpr std::int32_t SYM_UNDEFINED = 0x004F;  // imported, segment 15
constexpr std::int32_t SYM_IMPORT_COMMON = 0x0043;
constexpr std::int32_t SYM_LOCAL_COMMON = 0x2003;

// The current module; one module's tables are held at a time.
static module_header cur_module;
static obj_symbol* symbols;
static const char** sym_names;
static char* string_table;
static std::int64_t string_pos;
static int reloc_size;

static const char* const reloc_size_names[4] = {"ERR", "DB", "DW", "DD"};
static const char dump_type_letters[] = "T12D456789abcdeUAhijklmnopqrstuv";
static const char export_letters[] = "T12D456789abcdeU";

void release_module()
{
    std::free(symbols);
    std::free(sym_names);
    std::free(string_table);
    symbols = nullptr;
    sym_names = nullptr;
    string_table = nullptr;
}

// ---- Reader ---------------------------------------------------------------------------------

static void read_module_header()
{
    cur_module.byte_pos = read_long();
    cur_module.bin_len = read_long();
    cur_module.string_len = read_word();
    cur_module.version = read_word();
    read_long();  // not interpreted
    unsigned char codes[4];
    int got = read_bytes(codes, 4);
    for (int k = got; k < 4; k++) codes[k] = 0;
    // Byte 16 + k holds segments 12 - 4k to 15 - 4k, the lowest in bits 0-1.
    for (int s = 0; s < 16; s++) {
        int code = (codes[3 - s / 4] >> (2 * (s % 4))) & 3;
        cur_module.seg_size[s] = read_sized(code);
    }
    cur_module.sym_count = read_word();
}

static int read_symbols()
{
    if (cur_module.sym_count < 0) return show_error(ERR_BAD_SYMBOL_TABLE);
    std::size_t count = std::size_t(cur_module.sym_count);
    // One element more than needed so that a count of 0 still gets a table.
    symbols = static_cast<obj_symbol*>(std::calloc(count + 1, sizeof(obj_symbol)));
    sym_names = static_cast<const char**>(std::calloc(count + 1, sizeof(const char*)));
    if (!symbols || !sym_names) return show_error(ERR_OUT_OF_MEMORY);
    for (std::size_t i = 0; i < count; i++) {
        int name_offset = read_word();
        int flags = read_word();
        if (name_offset < 0 || flags < 0) {
            std::fputs("!!! EOF in symbol table\n", stdout);
            return 0;
        }
        symbols[i].name_offset = name_offset;
        symbols[i].flags = flags;
        symbols[i].value = read_sized(flags >> 14);
    }
    return 0;
}

static int read_strings()
{
    std::int32_t len = cur_module.string_len < 0 ? 0 : cur_module.string_len;
    cur_module.string_len = len;
    string_table = static_cast<char*>(std::calloc(std::size_t(len) + 1, 1));
    if (!string_table) return show_error(ERR_OUT_OF_MEMORY);
    string_pos = input_pos();
    read_bytes(reinterpret_cast<unsigned char*>(string_table), len);
    return 0;
}

// A name offset beyond the table gives the empty name at its end.
static const char* symbol_name(const obj_symbol& sym)
{
    std::int32_t offset = sym.name_offset;
    if (offset > cur_module.string_len) offset = cur_module.string_len;
    return string_table + offset;
}

// ---- Printers -------------------------------------------------------------------------------

static void dump_module_header()
{
    std::printf("MODULE  '%s'\n", string_table);
    std::printf("BYTEPOS %08lx\n", hex32(cur_module.byte_pos));
    std::printf("BINLEN  %08lx\n", hex32(cur_module.bin_len));
    // The table's offset in the whole file; past 4 GiB (big archives) the high digits lead.
    unsigned long pos_high = (unsigned long)std::uint32_t(std::uint64_t(string_pos) >> 32);
    unsigned long pos_low = (unsigned long)std::uint32_t(string_pos);
    if (pos_high)
        std::printf("STRINGS %lx%08lx +%04lx\n", pos_high, pos_low, hex32(cur_module.string_len));
    else
        std::printf("STRINGS %04lx +%04lx\n", pos_low, hex32(cur_module.string_len));
    std::printf("VERSION %d.%d\n", int(cur_module.version / 256), int(cur_module.version % 256));
    for (int s = 0; s < 16; s++)
        if (cur_module.seg_size[s] != 0)
            std::printf("SEG%x %08lx\n", unsigned(s), hex32(cur_module.seg_size[s]));
    std::printf("\n");
    std::printf("SYMS %u\n", unsigned(cur_module.sym_count));
}

// The symbol lister's letter for a type word.
static char nm_letter(std::int32_t sym_type)
{
    switch (sym_type) {
    case 0x0000: return 't';
    case 0x0003: return 'd';
    case 0x0010: return 'a';
    case 0x0040: return 'T';
    case 0x0043: return 'C';
    case 0x004F: return 'U';
    case 0x0080: return 'T';
    case 0x0083: return 'D';
    case 0x0090: return 'A';
    case 0x0180: return 'N';
    case 0x2003: return 'b';
    default: break;
    }
    if ((sym_type & 0x3FF0) == SYM_IMPORT) return 'u';
    if ((sym_type & 0x3FF0) == SYM_EXPORT) return export_letters[sym_type & 0x0F];
    return '?';
}

// Fills sym_names and prints the symbol lines of the personality.
static void list_symbols()
{
    if (personality == PERS_NM && several_files && prefix_file_name == 0)
        std::printf("\n%s:\n", cur_name);
    for (std::int32_t i = 0; i < cur_module.sym_count; i++) {
        const obj_symbol& sym = symbols[i];
        std::int32_t sym_type = sym.flags & SYM_TYPE_MASK;
        sym_names[i] = symbol_name(sym);
        if (personality == PERS_DUMP) {
            std::printf("SYM %-4d %08lx ", int(i), hex32(sym.value));
            std::fputc((sym_type & SYM_COMMON) ? 'C' : '.', stdout);
            std::fputc((sym_type & SYM_NOTE_N) ? 'N' : '.', stdout);
            std::fputc((sym_type & SYM_EXPORT) ? 'E' : '.', stdout);
            std::fputc((sym_type & SYM_IMPORT) ? 'I' : '.', stdout);
            std::fputc(dump_type_letters[sym_type & 0x1F], stdout);
            if (sym_type & 0x1E20) std::printf(" %04x", unsigned(sym_type));
            std::printf(" %s\n", sym_names[i]);
        } else if (personality == PERS_NM) {
            if (prefix_file_name) std::printf("%s: ", cur_name);
            if (sym_type == SYM_UNDEFINED || sym_type == SYM_IMPORT)
                std::fputs("         ", stdout);
            else
                std::printf("%08lx ", hex32(sym.value));
            std::printf("%c %s\n", nm_letter(sym_type), sym_names[i]);
        }
    }
    if (personality == PERS_DUMP) std::printf("\n");
}

// The target of a symbol relocation; an index outside the table names no symbol.
static void print_reloc_symbol(std::int32_t index)
{
    if (index < 0)
        std::fputs("<no symbol>", stdout);
    else if (index >= cur_module.sym_count)
        std::printf("<no symbol %ld>", long(index));
    else
        std::fputs(sym_names[index], stdout);
}

// Lists the module's byte code with its relocations and raw bytes, then returns to where the
// next module header starts.
static void dump_byte_code()
{
    std::int64_t resume = input_pos();
    seek_input(member_base + cur_module.byte_pos);
    std::printf("\nBYTECODE\n");
    reloc_size = 0;
    for (;;) {
        int c = read_byte();
        if (c <= 0) break;
        if (c < 0x10) {
            std::printf("RELSZ %d\n", c);
            reloc_size = c > 3 ? 3 : c;
        } else if (c < 0x20) {
            std::printf("SKP %ld\n", long(read_sized(c & 0x0F)));
        } else if (c < 0x30) {
            std::printf("SEG %x\n", unsigned(c & 0x0F));
        } else if (c < 0x40) {
            std::printf("CODE %02x - unknown\n", unsigned(c));
            break;
        } else if (c < 0x80) {
            int n = (c & 0x3F) ? (c & 0x3F) : 64;
            if (!dump_bytes_from_file(n)) break;
        } else if (c < 0xC0) {
            std::int32_t offset = read_sized(reloc_size);
            std::printf("%s SEG%x%s%s", reloc_size_names[reloc_size], unsigned(c & 0x0F),
                        (c & 0x20) ? "-PC" : "", (c & 0x10) ? "+?" : "");
            if (offset != 0) std::printf("+0x%04lx", hex32(offset));
            std::fputc('\n', stdout);
        } else if (c & 0x18) {
            std::printf("CODE %02x - unknown\n", unsigned(c));
            break;
        } else {
            std::int32_t index = (c & 0x04) ? read_word() : read_byte();
            std::int32_t offset = read_sized(c & 0x03);
            std::printf("%s ", reloc_size_names[reloc_size]);
            print_reloc_symbol(index);
            if (c & 0x20) std::fputs("-PC", stdout);
            if (offset != 0) std::printf("+0x%04lx", hex32(offset));
            std::fputc('\n', stdout);
        }
    }
    std::printf("\n");
    seek_input(resume);
}

// The module loop of one object file or archive member.  Each module's row shows its own
// sizes and adds them to the grand totals once.
void inspect_object_file(const char* file_name, const char* archive_name)
{
    for (int i = 1; i <= module_count; i++) {
        if (i != 1 && personality == PERS_DUMP) std::printf("OBJECTSECTION %d\n", i);
        read_module_header();
        file_text = file_data = file_bss = 0;
        // Segments 1 to 4 count as data, 0 and 5 to 15 as text.
        for (int s = 0; s < 16; s++) {
            if (s >= 1 && s <= 4)
                file_data = add32(file_data, cur_module.seg_size[s]);
            else
                file_text = add32(file_text, cur_module.seg_size[s]);
        }
        if (read_symbols() < 0) break;
        for (std::int32_t k = 0; k < cur_module.sym_count; k++) {
            std::int32_t sym_type = symbols[k].flags & SYM_TYPE_MASK;
            if (sym_type == SYM_IMPORT_COMMON || sym_type == SYM_LOCAL_COMMON)
                file_bss = add32(file_bss, symbols[k].value);
        }
        if (read_strings() < 0) break;
        if (personality == PERS_DUMP) dump_module_header();
        list_symbols();
        if (personality != PERS_NM) {
            if (personality == PERS_DUMP) print_size_heading();
            if (archive_name)
                print_size_row(file_text, file_data, file_bss, archive_name, file_name);
            else
                print_size_row(file_text, file_data, file_bss, file_name, nullptr);
            add_to_totals(file_text, file_data, file_bss);
        }
        if (personality == PERS_DUMP) dump_byte_code();
        release_module();
    }
    release_module();
}
