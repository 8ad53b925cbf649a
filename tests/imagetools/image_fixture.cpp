/*
 * Lays out a test executable in file order, from header through text, data and relocation filler
 * to symbols, and ties a temporary directory to an object's lifetime.
 */
#include "image_fixture.h"

bytes make_exec(exec_fields f, const bytes& text, const bytes& data,
                const std::vector<patch_symbol>& symbols)
{
    f.text = std::uint32_t(text.size());
    f.data = std::uint32_t(data.size());
    f.syms = std::uint32_t(16 * symbols.size());
    bytes b = exec_header_bytes(f);
    if (f.hlen >= 32 && f.hlen < b.size()) b.resize(f.hlen);  // a header between the two forms
    // Zeros extend the header to hlen; the test keeps the unsigned difference from wrapping.
    put_fill(b, f.hlen > b.size() ? f.hlen - b.size() : 0, 0);
    put_bytes(b, text);
    put_bytes(b, data);
    put_fill(b, f.trsize + f.drsize, 0xEE);
    for (const auto& s : symbols) put_bytes(b, exec_symbol_bytes(s.name, s.value, s.sclass));
    return b;
}

scratch::scratch() : dir(make_temp_dir("image")) {}
scratch::~scratch() { remove_tree(dir); }
