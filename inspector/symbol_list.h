// The symbol list of kenx, over every format that has one.  A format's listing loop turns each
// table entry into an nm_symbol through the filter below.  The filter decides, for all formats
// in one place, which entries are symbols of their own, whether the list shows them, their
// letter and whether their value shows.  The printer below puts the lines into the listing
// block (listing.h).  Object modules (object_module.cpp) and executables (exec.cpp) list their
// symbols this way; seventh-edition executables have none.  Everything here is inline, since
// an archive's listing runs through it once per symbol.
#ifndef VEK_KENX_SYMBOL_LIST_H
#define VEK_KENX_SYMBOL_LIST_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "exec_format.h"
#include "listing.h"
#include "object_format.h"
#include "records.h"

// One line of the symbol list: the value (or blanks) and the letter, whatever the format.
struct nm_symbol {
    std::uint32_t value;
    bool shows_value;  // false for a symbol defined elsewhere: blanks in the value column
    char letter;
    bool listed;       // false: the symbol list leaves the entry out
};

// The letter of an entry that its format's table does not name.  The symbol list prints it;
// the dump of an executable spells out the entry's class and section instead.
constexpr char NM_NO_LETTER = '?';

// ---- The filter -----------------------------------------------------------------------------

// Object modules: every entry is a symbol, and the list shows every one.
constexpr bool object_listed(std::int32_t /*sym_type*/) { return true; }

// The letter by the type word, first matching rule: the named types, then any other import,
// then any other export by its segment.  Local symbols outside text and data have no letter.
constexpr char object_letter(std::int32_t sym_type)
{
    constexpr char export_letters[] = "T12D456789abcdeU";  // by segment
    switch (sym_type) {
    case SEG_TEXT: return 't';
    case SEG_DATA: return 'd';
    case SYM_ABSOLUTE: return 'a';
    case SYM_IMPORT | SEG_TEXT: return 'T';
    case SYM_IMPORT_COMMON: return 'C';
    case SYM_UNDEFINED: return 'U';
    case SYM_EXPORT | SEG_TEXT: return 'T';
    case SYM_EXPORT | SEG_DATA: return 'D';
    case SYM_EXPORT | SYM_ABSOLUTE: return 'A';
    case SYM_EXPORT | SYM_NOTE_N | SEG_TEXT: return 'N';
    case SYM_LOCAL_COMMON: return 'b';
    default: break;
    }
    std::int32_t kind = sym_type & SYM_KIND_MASK;
    if (kind == SYM_IMPORT) return 'u';
    if (kind == SYM_EXPORT) return export_letters[sym_type & SYM_SEGMENT_MASK];
    return NM_NO_LETTER;
}

// Imports of segment 0 and undefined symbols show no value.
constexpr bool object_shows_value(std::int32_t sym_type)
{
    return sym_type != SYM_UNDEFINED && sym_type != (SYM_IMPORT | SEG_TEXT);
}

// All three for every type word, made at compile time, so that a long listing looks them up
// without a branch.
struct object_nm_table {
    char letter[SYM_TYPE_MASK + 1];
    bool shows_value[SYM_TYPE_MASK + 1];
    bool listed[SYM_TYPE_MASK + 1];
};
constexpr object_nm_table make_object_nm_table()
{
    object_nm_table t{};
    for (std::int32_t type = 0; type <= SYM_TYPE_MASK; type++) {
        t.letter[type] = object_letter(type);
        t.shows_value[type] = object_shows_value(type);
        t.listed[type] = object_listed(type);
    }
    return t;
}
inline constexpr object_nm_table object_nm = make_object_nm_table();

inline nm_symbol object_nm_symbol(const obj_symbol& sym)
{
    std::int32_t sym_type = sym.flags & SYM_TYPE_MASK;
    return {std::uint32_t(sym.value), object_nm.shows_value[sym_type], object_nm.letter[sym_type],
            object_nm.listed[sym_type]};
}

// Executables: an entry of class 0 that follows a symbol continues that symbol's name; every
// other entry is a symbol of its own.  A symbol the list leaves out takes its continuations
// with it.
constexpr bool exec_continues_name(const exec_symbol& sym, bool after_symbol)
{
    return after_symbol && sym.n_sclass == 0;
}

// The list shows every symbol.
constexpr bool exec_listed(std::uint8_t /*sclass*/) { return true; }

// The letter by the whole class and section byte.  External bss shows as common; common
// symbols (N_COMM) have no letter of their own.
constexpr char exec_letter(std::uint8_t sclass)
{
    switch (sclass) {
    case C_NULL | N_ABS: return 'a';
    case C_EXT | N_UNDF: return 'U';
    case C_EXT | N_TEXT: return 'T';
    case C_EXT | N_DATA: return 'D';
    case C_EXT | N_BSS: return 'C';
    case C_STAT | N_TEXT: return 't';
    case C_STAT | N_DATA: return 'd';
    case C_STAT | N_BSS: return 'b';
    default: return NM_NO_LETTER;
    }
}

// Undefined externals show no value.
constexpr nm_symbol exec_nm_symbol(const exec_symbol& sym)
{
    return {std::uint32_t(sym.n_value), sym.n_sclass != (C_EXT | N_UNDF),
            exec_letter(sym.n_sclass), exec_listed(sym.n_sclass)};
}

// ---- The printer ----------------------------------------------------------------------------

// Each line is the file name and ": " with -o, the value or blanks, a blank, the letter, a
// blank, the name.
constexpr std::size_t NM_VALUE_LEN = 9;    // "%08lx " or nine blanks
constexpr std::size_t NM_FIELDS_LEN = 11;  // the value column, the letter and a blank

// What every line of one listing starts with, and the room a line with a short name takes.
struct nm_line_prefix {
    const char* name;
    std::size_t name_len;
    std::size_t len;        // name_len + 2 with -o, else 0
    std::size_t line_room;  // the prefix, the fields, a short name and the newline
    bool fast;              // line_room fits the block: lines may take the fast path
};

// Starts a listing of the current file: with several files and no -o, the heading of an empty
// line and the file name; then the prefix of its lines.  Nothing else may write to standard
// output until the listing's block is ended.
inline nm_line_prefix start_nm_listing()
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

// The value column: eight hex digits or eight blanks, then a blank.
inline void format_nm_value(char* out, const nm_symbol& sym)
{
    if (sym.shows_value)
        format_hex8(out, sym.value);
    else
        std::memset(out, ' ', 8);
    out[8] = ' ';
}

// The value column, the letter and a blank: NM_FIELDS_LEN characters.
inline void format_nm_fields(char* out, const nm_symbol& sym)
{
    format_nm_value(out, sym);
    out[9] = sym.letter;
    out[10] = ' ';
}

// The pieces of a line, each through the block's room check.
inline char* put_nm_prefix(char* at, const nm_line_prefix& prefix)
{
    if (prefix.len == 0) return at;
    at = put_listing(at, prefix.name, prefix.name_len);
    return put_listing(at, ": ", 2);
}
inline char* put_nm_value(char* at, const nm_symbol& sym)
{
    at = listing_room(at, NM_VALUE_LEN);
    format_nm_value(at, sym);
    return at + NM_VALUE_LEN;
}
inline char* put_nm_fields(char* at, const nm_symbol& sym)
{
    at = listing_room(at, NM_FIELDS_LEN);
    format_nm_fields(at, sym);
    return at + NM_FIELDS_LEN;
}
// A NUL-terminated name and the newline that ends the line.
inline char* put_nm_name_line_end(char* at, const char* name)
{
    at = put_listing(at, name, std::strlen(name));
    return put_listing(at, "\n", 1);
}

// One whole line, piece by piece.
inline char* put_nm_line(char* at, const nm_line_prefix& prefix, const nm_symbol& sym,
                         const char* name)
{
    at = put_nm_prefix(at, prefix);
    at = put_nm_fields(at, sym);
    return put_nm_name_line_end(at, name);
}

// The fast path of put_nm_line, for a listing whose prefix.fast is set.  It makes room for a
// line with a short name once and formats the prefix and fields straight into the block; a
// copy of bytes just stored one by one would stall.  A short name is copied in words, a longer
// one goes on as on the plain path.
inline char* put_nm_line_fast(char* at, const nm_line_prefix& prefix, const nm_symbol& sym,
                              const char* name)
{
    at = listing_room(at, prefix.line_room);
    if (prefix.len) {
        std::memcpy(at, prefix.name, prefix.name_len);
        at[prefix.name_len] = ':';
        at[prefix.name_len + 1] = ' ';
        at += prefix.len;
    }
    format_nm_fields(at, sym);
    at += NM_FIELDS_LEN;
    std::size_t len = copy_short_name(at, name);
    if (len < SHORT_NAME_LEN) {
        at[len] = '\n';
        return at + len + 1;
    }
    return put_nm_name_line_end(at, name);
}

#endif
