// Executables: the header reader with its byte order and field presence rules, and the three
// printers (dump, size row, symbol list).
#include "exec_format.h"
#include "kenx.h"

static exec_header cur_exec;

void read_exec_header()
{
    unsigned char head[8] = {0};
    read_bytes(head, 8);
    cur_exec.a_magic[0] = head[0];
    cur_exec.a_magic[1] = head[1];
    cur_exec.a_flags = head[EXEC_OFF_FLAGS];
    cur_exec.a_cpu = head[EXEC_OFF_CPU];
    cur_exec.a_hlen = head[EXEC_OFF_HLEN];
    byte_order = cur_exec.a_cpu & EXEC_BYTE_ORDER_MASK;

    // The 4-byte fields in file order; a field the header length does not cover whole is 0,
    // and so is every field after it.
    std::int32_t* fields[] = {
        &cur_exec.a_text,  &cur_exec.a_data,   &cur_exec.a_bss,    &cur_exec.a_entry,
        &cur_exec.a_total, &cur_exec.a_syms,   &cur_exec.a_trsize, &cur_exec.a_drsize,
        &cur_exec.a_tbase, &cur_exec.a_dbase,
    };
    bool present = true;
    for (int k = 0; k < 10; k++) {
        present = present && exec_field_present(cur_exec.a_hlen, EXEC_OFF_TEXT + 4 * k);
        *fields[k] = present ? read_long() : 0;
    }
}

void print_exec_size()
{
    if (personality == PERS_DUMP) print_size_heading();
    print_size_row(cur_exec.a_text, cur_exec.a_data, cur_exec.a_bss, cur_name, nullptr);
    add_to_totals(cur_exec.a_text, cur_exec.a_data, cur_exec.a_bss);
}

// The listing letter of a storage class and section byte, or nullptr when it has none.
static const char* sclass_letter(int sclass)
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
static void print_sclass(int sclass)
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

// One line per symbol; entries of class 0 after a started line continue its name.
void list_exec_symbols()
{
    seek_input(exec_symbol_offset(cur_exec));
    if (cur_exec.a_flags & A_NSYM) {
        show_error(ERR_NEW_SYMBOL_TABLE);
        return;
    }
    if (cur_exec.a_syms == 0) {
        std::printf("No symbols in '%s'\n", cur_name);
        return;
    }
    if (several_files && prefix_file_name == 0) std::printf("\n%s:\n", cur_name);

    bool line_open = false;
    std::int32_t count = exec_symbol_count(cur_exec);
    for (std::int32_t i = 0; i < count; i++) {
        unsigned char name_bytes[SYM_NAME_LEN];
        if (read_bytes(name_bytes, SYM_NAME_LEN) < SYM_NAME_LEN) break;
        char name[SYM_NAME_LEN + 1];
        int len = 0;
        while (len < SYM_NAME_LEN && name_bytes[len] != 0) {
            name[len] = char(name_bytes[len]);
            len++;
        }
        name[len] = '\0';
        std::int32_t n_value = read_long();
        int n_sclass = read_byte();
        if (n_sclass < 0) break;
        int n_numaux = read_byte();
        if (n_numaux < 0) break;
        int n_type = read_word();
        if (n_type < 0) n_type = 0;  // cut short by the end of the file: nothing to show

        if (line_open && n_sclass == 0) {
            std::fputs(name, stdout);
            continue;
        }
        if (line_open) std::fputc('\n', stdout);
        if (prefix_file_name) std::printf("%s: ", cur_name);
        if (n_sclass == (C_EXT | N_UNDF))
            std::fputs("         ", stdout);
        else
            std::printf("%08lx ", hex32(n_value));
        const char* letter = sclass_letter(n_sclass);
        if (letter)
            std::fputs(letter, stdout);
        else if (personality == PERS_DUMP)
            print_sclass(n_sclass);
        else
            std::fputs("? ", stdout);
        if (personality == PERS_DUMP) {
            if (n_numaux != 0) std::printf("n_numaux=%02x ", unsigned(n_numaux));
            if (n_type != 0) std::printf("n_type=%04x ", unsigned(n_type));
        }
        std::fputs(name, stdout);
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
    if (cur_exec.a_hlen >= 36) std::printf("a_trsize = 0x%08lx\n", hex32(cur_exec.a_trsize));
    if (cur_exec.a_hlen >= 40) std::printf("a_drsize = 0x%08lx\n", hex32(cur_exec.a_drsize));
    if (cur_exec.a_hlen >= 44) std::printf("a_tbase  = 0x%08lx\n", hex32(cur_exec.a_tbase));
    if (cur_exec.a_hlen >= 48) std::printf("a_dbase  = 0x%08lx\n", hex32(cur_exec.a_dbase));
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
