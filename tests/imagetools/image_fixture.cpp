#include "image_fixture.h"

#include <algorithm>
#include <filesystem>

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

std::vector<std::string> names_in(const scratch& s)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(s.dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::map<std::string, std::string> folder_state(const std::string& dir)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> state;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (e.is_symlink()) {
            state[name] = "link to " + fs::read_symlink(e.path()).string();
        } else if (e.is_directory()) {
            state[name] = "folder";
        } else if (!e.is_regular_file()) {
            state[name] = "special file";  // a pipe is never read: that would wait for a writer
        } else {
            bytes b = read_bytes(e.path().string());
            state[name] = std::string(b.begin(), b.end());
        }
    }
    return state;
}
