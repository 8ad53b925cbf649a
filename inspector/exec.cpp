// Executables: the header and symbol readers with their byte order and field presence rules,
// and the three printers (dump, size row, symbol list).
#include <cstdio>

#include "exec_format.h"
#include "formats.h"
#include "hexdump.h"
#include "input.h"
#include "records.h"
#include "report.h"

namespace {

exec_header cur_exec;

constexpr int EXEC_HEADER_FIELDS = 10;  // 4-byte fields of the long form

void read_exec_header()
{
    unsigned char head[EXEC_OFF_TEXT] = {0};
    read_bytes(head, EXEC_OFF_TEXT);
    cur_exec.a_magic[0] = head[0];
    cur_exec.a_magic[1] = head[1];
    cur_exec.a_flags = head[EXEC_OFF_FLAGS];
    cur_exec.a_cpu = head[EXEC_OFF_CPU];
    cur_exec.a_hlen = head[EXEC_OFF_HLEN];
    set_byte_order(cur_exec.a_cpu & EXEC_BYTE_ORDER_MASK);

    // The 4-byte fields in file order; a field the header length does not cover whole is 0,
    // and so is every field after it.
    std::int32_t* fields[] = {
        &cur_exec.a_text,  &cur_exec.a_data,   &cur_exec.a_bss,    &cur_exec.a_entry,
        &cur_exec.a_total, &cur_exec.a_syms,   &cur_exec.a_trsize, &cur_exec.a_drsize,
        &cur_exec.a_tbase, &cur_exec.a_dbase,
    };
    bool present = true;
    for (int k = 0; k < EXEC_HEADER_FIELDS; k++) {
        present = present && exec_field_present(cur_exec.a_hlen, EXEC_OFF_TEXT + 4 * k);
        *fields[k] = present ? read_long() : 0;
    }
}

// One symbol table entry; false when the file ends before its name, class or aux count.  A
// type cut short by the end of the file reads as 0: there is nothing to show.
bool read_exec_symbol(exec_symbol& sym)
{
    unsigned char name[SYM_NAME_LEN];
    if (read_bytes(name, SYM_NAME_LEN) < SYM_NAME_LEN) return false;
    for (int k = 0; k < SYM_NAME_LEN; k++) sym.n_name[k] = char(name[k]);
    sym.n_value = read_long();
    int n_sclass = read_byte();
    if (n_sclass < 0) return false;
    int n_numaux = read_byte();
    if (n_numaux < 0) return false;
    int n_type = read_word();
    sym.n_sclass = std::uint8_t(n_sclass);
    sym.n_numaux = std::uint8_t(n_numaux);
    sym.n_type = std::uint16_t(n_type < 0 ? 0 : n_type);
    return true;
}

void print_exec_size()
{
    print_size_row(cur_exec.a_text, cur_exec.a_data, cur_exec.a_bss, cur_file.name, nullptr);
}

// The listing letter of a storage class and section byte, or nullptr when it has none.
const char* sclass_letter(int sclass)
{
    switch (sclass) {
    case N_ABS: return "a ";
    case C_EXT | N_UNDF: return "U ";
    case C_EXT | N_TEXT: return "T ";
    case C_EXT | N_DATA: return "D ";
    case C_EXT | N_BSS: return "C ";
    case C_STAT | N_TEXT: return "t ";
    case C_STAT | N_DATA: return "d ";
    case C_STAT | N_BSS: return "b ";
    default: return nullptr;
    }
}

// The dump's spelled-out class and section for a byte with no letter.
void print_sclass(int sclass)
{
    static const char* const sections[6] = {"N_UNDF ", "N_ABS ",  "N_TEXT ",
                                            "N_DATA ", "N_BSS ", "N_COMM "};
    std::fputs("n_sclass=", stdout);
    switch (sclass >> 3) {
    case 3: std::fputs("C_STAT,", stdout); break;
    case 2: std::fputs("C_EXT,", stdout); break;
    case 0: std::fputs("C_NULL,", stdout); break;
    default: std::printf("%04o,", unsigned(sclass & N_CLASS)); break;
    }
    int section = sclass & N_SECT;
    if (section < 6)
        std::fputs(sections[section], stdout);
    else
        std::printf("%o ", unsigned(section));
}

// The name of an entry: up to its first NUL, eight characters at most.
void print_symbol_name(const exec_symbol& sym)
{
    int len = 0;
    while (len < SYM_NAME_LEN && sym.n_name[len] != 0) len++;
    std::fwrite(sym.n_name, 1, std::size_t(len), stdout);
}

// One entry of the listing.  An entry of class 0 after a started line continues its name;
// any other starts a line of its own.  The line is left open for such continuations.
void print_exec_symbol(const exec_symbol& sym, bool line_open)
{
    if (line_open && sym.n_sclass == 0) {
        print_symbol_name(sym);
        return;
    }
    if (line_open) std::fputc('\n', stdout);
    if (options.prefix_file_name) std::printf("%s: ", cur_file.name);
    if (sym.n_sclass == (C_EXT | N_UNDF))
        std::fputs("         ", stdout);
    else
        std::printf("%08lx ", hex32(sym.n_value));
    const char* letter = sclass_letter(sym.n_sclass);
    if (letter)
        std::fputs(letter, stdout);
    else if (options.personality == PERS_DUMP)
        print_sclass(sym.n_sclass);
    else
        std::fputs("? ", stdout);
    if (options.personality == PERS_DUMP) {
        if (sym.n_numaux != 0) std::printf("n_numaux=%02x ", unsigned(sym.n_numaux));
        if (sym.n_type != 0) std::printf("n_type=%04x ", unsigned(sym.n_type));
    }
    print_symbol_name(sym);
}

// The symbol listing, in table order.
void list_exec_symbols()
{
    seek_input(exec_symbol_offset(cur_exec));
    if (cur_exec.a_flags & A_NSYM) {
        show_error(ERR_NEW_SYMBOL_TABLE);
        return;
    }
    if (cur_exec.a_syms == 0) {
        std::printf("No symbols in '%s'\n", cur_file.name);
        return;
    }
    if (options.several_files && options.prefix_file_name == 0)
        std::printf("\n%s:\n", cur_file.name);

    bool line_open = false;
    std::int32_t count = exec_symbol_count(cur_exec);
    exec_symbol sym;
    for (std::int32_t i = 0; i < count && read_exec_symbol(sym); i++) {
        print_exec_symbol(sym, line_open);
        line_open = true;
    }
    if (line_open) std::fputc('\n', stdout);
}

void dump_exec()
{
    std::printf("HLEN %d\n", int(cur_exec.a_hlen));
    std::printf("CPU  %s %s\n", exec_cpu_name(cur_exec.a_cpu),
                exec_byte_order_names[cur_exec.a_cpu & EXEC_BYTE_ORDER_MASK]);
    std::fputs("FLAGS:", stdout);
    for (int bit = 0; bit < 8; bit++)
        if (cur_exec.a_flags & (1u << bit)) std::fputs(exec_flag_names[bit], stdout);
    std::fputc('\n', stdout);
    std::printf("a_entry  = 0x%08lx\n", hex32(cur_exec.a_entry));
    std::printf("a_total  = 0x%08lx\n", hex32(cur_exec.a_total));
    if (cur_exec.a_syms != 0) std::printf("a_syms   = 0x%08lx\n", hex32(cur_exec.a_syms));
    if (exec_field_present(cur_exec.a_hlen, EXEC_OFF_TRSIZE))
        std::printf("a_trsize = 0x%08lx\n", hex32(cur_exec.a_trsize));
    if (exec_field_present(cur_exec.a_hlen, EXEC_OFF_DRSIZE))
        std::printf("a_drsize = 0x%08lx\n", hex32(cur_exec.a_drsize));
    if (exec_field_present(cur_exec.a_hlen, EXEC_OFF_TBASE))
        std::printf("a_tbase  = 0x%08lx\n", hex32(cur_exec.a_tbase));
    if (exec_field_present(cur_exec.a_hlen, EXEC_OFF_DBASE))
        std::printf("a_dbase  = 0x%08lx\n", hex32(cur_exec.a_dbase));
    std::fputc('\n', stdout);
    print_exec_size();
    std::fputc('\n', stdout);
    if (cur_exec.a_syms != 0) {
        std::fputs("SYMBOLS\n", stdout);
        list_exec_symbols();
    } else {
        std::fputs("NO SYMBOLS\n", stdout);
    }
    std::fputs("\nTEXTSEG\n", stdout);
    seek_input(exec_text_offset(cur_exec));
    dump_bytes_from_file(cur_exec.a_text);
    std::fputs("DATASEG\n", stdout);
    seek_input(exec_data_offset(cur_exec));
    dump_bytes_from_file(cur_exec.a_data);
}

}  // namespace

void inspect_exec()
{
    read_exec_header();
    if (options.personality == PERS_NM) list_exec_symbols();
    else if (options.personality == PERS_SIZE) print_exec_size();
    else dump_exec();
}
