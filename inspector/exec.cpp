// Executables: the header and symbol readers with their byte order and field presence rules,
// and the three printers (dump, size row, symbol list).
#include <cstdio>
#include <cstring>

#include "exec_format.h"
#include "formats.h"
#include "hexdump.h"
#include "input.h"
#include "listing.h"
#include "records.h"
#include "report.h"
#include "symbol_list.h"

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

// Text into the listing block.
char* put_text(char* at, const char* text) { return put_listing(at, text, std::strlen(text)); }

// The dump's spelled-out class and section for a byte with no letter.
char* put_sclass(char* at, int sclass)
{
    // Named sections, by number: N_UNDF to N_COMM.
    static const char* const sections[N_COMM + 1] = {"N_UNDF ", "N_ABS ", "N_TEXT ",
                                                     "N_DATA ", "N_BSS ", "N_COMM "};
    char number[16];
    at = put_text(at, "n_sclass=");
    switch (sclass & N_CLASS) {
    case C_STAT: at = put_text(at, "C_STAT,"); break;
    case C_EXT: at = put_text(at, "C_EXT,"); break;
    case C_NULL: at = put_text(at, "C_NULL,"); break;
    default:
        std::snprintf(number, sizeof number, "%04o,", unsigned(sclass & N_CLASS));
        at = put_text(at, number);
        break;
    }
    int section = sclass & N_SECT;
    if (section <= N_COMM) return put_text(at, sections[section]);
    std::snprintf(number, sizeof number, "%o ", unsigned(section));
    return put_text(at, number);
}

// The dump's auxiliary count and type of an entry, where they are not 0.
char* put_aux_fields(char* at, const exec_symbol& sym)
{
    char field[24];
    if (sym.n_numaux != 0) {
        std::snprintf(field, sizeof field, "n_numaux=%02x ", unsigned(sym.n_numaux));
        at = put_text(at, field);
    }
    if (sym.n_type != 0) {
        std::snprintf(field, sizeof field, "n_type=%04x ", unsigned(sym.n_type));
        at = put_text(at, field);
    }
    return at;
}

// The name of an entry: up to its first NUL, eight characters at most.
char* put_symbol_name(char* at, const exec_symbol& sym)
{
    std::size_t len = 0;
    while (len < std::size_t(SYM_NAME_LEN) && sym.n_name[len] != 0) len++;
    return put_listing(at, sym.n_name, len);
}

// The line of one symbol, left open for the entries that continue its name.  The dump adds
// what the symbol list leaves out: the class and section of an entry with no letter, and the
// auxiliary fields.
char* put_exec_symbol(char* at, const nm_line_prefix& prefix, const exec_symbol& entry,
                      const nm_symbol& sym)
{
    bool dump = options.personality == PERS_DUMP;
    at = put_nm_prefix(at, prefix);
    if (dump && sym.letter == NM_NO_LETTER)
        at = put_sclass(put_nm_value(at, sym), entry.n_sclass);
    else
        at = put_nm_fields(at, sym);
    if (dump) at = put_aux_fields(at, entry);
    return put_symbol_name(at, entry);
}

// The symbol listing, in table order.  The symbol list shows the symbols its filter lists;
// the dump shows every entry.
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
    const nm_line_prefix prefix = start_nm_listing();
    bool after_symbol = false;  // an entry of class 0 now continues a name
    bool line_open = false;     // the line of the last symbol is shown and not yet ended
    std::int32_t count = exec_symbol_count(cur_exec);
    exec_symbol entry;
    char* at = open_listing();
    for (std::int32_t i = 0; i < count && read_exec_symbol(entry); i++) {
        if (exec_continues_name(entry, after_symbol)) {
            if (line_open) at = put_symbol_name(at, entry);
            continue;
        }
        after_symbol = true;
        if (line_open) at = put_listing(at, "\n", 1);
        nm_symbol sym = exec_nm_symbol(entry);
        line_open = sym.listed || options.personality == PERS_DUMP;
        if (line_open) at = put_exec_symbol(at, prefix, entry, sym);
    }
    if (line_open) at = put_listing(at, "\n", 1);
    close_listing(at);
    end_listing();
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
