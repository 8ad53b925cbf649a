// Truncation sweep: every prefix of every fixture, fed to every reader in every personality,
// plain and as an archive member.  Nothing may crash or read outside the file (the sanitizer
// build catches that); the exit status and every message must be what a cut-short file gives.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "capture.h"
#include "fixture_set.h"
#include "kenx.h"
#include "kenx_fixture.h"
#include "romweld.h"
#include "segsplit.h"

namespace {

// The inspector's reports as show_error frames them.
const char* const KENX_MESSAGES[] = {
    "Cannot open file",  "Cannot read object header",         "Bad header checksum",
    "Bad magic number",  "Symbol table not supported for v7", "Bad symbol table",
    "Out of memory",     "Executable has new format symbol table.\n",
};

struct personality_case {
    const char* argv0;
    const char* error_word;  // "size" / "nm"; nullptr: the dump reports on stdout
};
const personality_case PERSONALITIES[] = {{"kenx", nullptr}, {"size", "size"}, {"nm", "nm"}};

bytes prefix_of(const bytes& b, size_t len) { return bytes(b.begin(), b.begin() + long(len)); }
std::string text_of(const bytes& b) { return std::string(b.begin(), b.end()); }

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// True when `err` is nothing but reports "<word>: <name>: <message>\n" of known messages.
bool only_known_reports(std::string err, const std::string& word, const std::string& name)
{
    while (!err.empty()) {
        bool matched = false;
        for (const char* m : KENX_MESSAGES) {
            std::string report = word + ": " + name + ": " + m + "\n";
            if (err.compare(0, report.size(), report) == 0) {
                err.erase(0, report.size());
                matched = true;
                break;
            }
        }
        if (!matched) return false;
    }
    return true;
}

// Every "Error: " line of a dump carries a known message.
bool dump_errors_known(const std::string& out)
{
    for (const std::string& line : lines_of(out)) {
        if (line.compare(0, 7, "Error: ") != 0) continue;
        bool known = false;
        for (const char* m : KENX_MESSAGES) {
            std::string text = m;
            if (!text.empty() && text.back() == '\n') text.pop_back();
            if (line.substr(7) == text) known = true;
        }
        if (!known) return false;
    }
    return true;
}

// Every row of a size table adds up: dec is the 32-bit sum of text, data and bss, hex the same.
bool size_rows_add_up(const std::string& out)
{
    for (const std::string& line : lines_of(out)) {
        long long text, data, bss, dec;
        unsigned long long hex;
        if (std::sscanf(line.c_str(), "%lld\t%lld\t%lld\t%lld\t%llx\t", &text, &data, &bss, &dec,
                        &hex) != 5)
            continue;
        std::int32_t sum = std::int32_t(std::uint32_t(text) + std::uint32_t(data) + std::uint32_t(bss));
        if (dec != sum || hex != std::uint32_t(sum)) return false;
    }
    return true;
}

// Where the first module's symbol count ends in an object module file.
size_t end_of_first_sym_count(const bytes& obj)
{
    size_t codes_at = 5 + 16;
    static const size_t widths[4] = {0, 1, 2, 4};
    size_t sizes = 0;
    for (int s = 0; s < 16; s++)
        sizes += widths[(obj[codes_at + 3 - s / 4] >> (2 * (s % 4))) & 3];
    return codes_at + 4 + sizes + 2;
}

// Where the symbol table of a little-endian executable starts: after the header, the segments
// and the relocation records whose sizes a long header gives.
size_t exec_symbols_at(const bytes& exe)
{
    auto le32 = [&](size_t at) {
        return size_t(exe[at] | exe[at + 1] << 8 | exe[at + 2] << 16 | std::uint32_t(exe[at + 3]) << 24);
    };
    size_t hlen = exe[4];
    size_t at = hlen + le32(8) + le32(12);
    if (hlen >= 36) at += le32(32);
    if (hlen >= 40) at += le32(36);
    return at;
}

bool is_object(const bytes& b) { return b.size() >= 2 && b[0] == 0xA3 && b[1] == 0x86; }
bool is_exec(const bytes& b) { return b.size() >= 2 && b[0] == 0x01 && b[1] == 0x03; }
bool is_archive(const bytes& b) { return b.size() >= 8 && std::memcmp(b.data(), "!<arch>\n", 8) == 0; }
bool is_v7(const bytes& b) { return !is_object(b) && !is_exec(b) && b.size() >= 2 && b[1] == 0x01; }

// The TEXTSEG and DATASEG sections of a dump of `file` whose segments start at `text_at`:
// whatever bytes of each segment the file holds.
std::string segment_dump(const bytes& file, size_t text_at, size_t text, size_t data)
{
    auto part = [&](size_t from, size_t count) {
        size_t end = std::min(file.size(), from + count);
        return from >= end ? bytes() : bytes(file.begin() + long(from), file.begin() + long(end));
    };
    return "TEXTSEG\n" + dump_lines(part(text_at, text)) + "DATASEG\n" +
           dump_lines(part(text_at + text, data));
}

class TruncationSweep : public ::testing::Test {
protected:
    void SetUp() override { dir = make_temp_dir("sweep"); }
    void TearDown() override { remove_tree(dir); }
    std::string path(const std::string& name) const { return dir + "/" + name; }

    captured kenx(const char* argv0, const std::string& file)
    {
        return capture(dir, [&] {
            std::string a0 = argv0, f = file;
            char* argv[] = {a0.data(), f.data(), nullptr};
            return kenx_main(2, argv);
        });
    }
    captured run_tool(int (*tool)(int, char**), std::vector<std::string> args)
    {
        return capture(dir, [&] {
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            return tool(int(args.size()), argv.data());
        });
    }

    void sweep_kenx(const fixture& fx);

    std::string dir;
};

// Each cut of each inspector input: the general rules for every cut, and the exact outcome
// where the failure table or the segment rule fixes it.
void TruncationSweep::sweep_kenx(const fixture& fx)
{
    const std::string plain_path = path("f"), member_path = path("a.a");
    for (size_t len = 0; len <= fx.data.size(); len++) {
        bytes cut = prefix_of(fx.data, len);
        write_file(plain_path, cut);
        write_file(member_path, archive_bytes({{"p.o", cut}}));
        for (const personality_case& p : PERSONALITIES) {
            for (bool member : {false, true}) {
                const std::string& file = member ? member_path : plain_path;
                SCOPED_TRACE(fx.name + " cut at " + std::to_string(len) + " as " +
                             (member ? "member" : "file") + ", " + p.argv0);
                captured c = kenx(p.argv0, file);
                // A member holding "!<" is an archive entered in place: only the general rules.
                bool nested = member && len >= 2 && cut[0] == '!' && cut[1] == '<';
                bool examined = !member || is_object(cut) || nested;
                bool v7 = !member && !is_archive(cut) && len >= 5 && is_v7(cut);
                ASSERT_EQ(c.status, v7 && p.error_word && std::string(p.error_word) == "nm" ? 1 : 0);
                if (p.error_word) {
                    ASSERT_TRUE(only_known_reports(c.err, p.error_word, file)) << c.err;
                } else {
                    ASSERT_EQ(c.err, "");
                    ASSERT_TRUE(dump_errors_known(c.out)) << c.out;
                }
                if (std::string(p.argv0) == "size") {
                    ASSERT_TRUE(starts_with(c.out, SIZE_HEADING)) << c.out;
                    ASSERT_TRUE(size_rows_add_up(c.out)) << c.out;
                }

                // A member the walk does not hand over is passed by without a word.
                if (!examined) {
                    ASSERT_EQ(c.err, "");
                    ASSERT_EQ(c.out, std::string(p.argv0) == "size" ? SIZE_HEADING : "");
                    continue;
                }
                if (nested) continue;
                // Too short for the kind test: the file's five bytes (a member's padding
                // byte counts, the end of the archive stops the read).
                size_t readable = member ? len + (len & 1) : len;
                if (readable < 5) {
                    std::string report = p.error_word
                                             ? std::string(p.error_word) + ": " + file +
                                                   ": Cannot read object header\n"
                                             : "";
                    ASSERT_EQ(c.err, report);
                    if (!p.error_word) {
                        std::string heading = member ? "ARCHIVEFILE '" + file + "'\nOBJECTFILE 'p.o'\n"
                                                     : "OBJECTFILE '" + file + "'\n";
                        ASSERT_EQ(c.out, heading + "Error: Cannot read object header\n");
                    }
                    continue;
                }
                // An object file cut before its first symbol count is a bad symbol table.
                if (is_object(cut) && readable < end_of_first_sym_count(fx.data) && p.error_word) {
                    ASSERT_EQ(c.err, std::string(p.error_word) + ": " + file + ": Bad symbol table\n");
                    ASSERT_EQ(c.out, std::string(p.argv0) == "size" ? SIZE_HEADING : "");
                }
                // Segments held only in part: the dump shows the bytes that are there.
                if (!member && !p.error_word && is_exec(cut) && len >= 32 && len >= fx.data[4]) {
                    image_fields h = image_fields_of(fx.data);
                    if (fx.data[3] & 3) continue;  // the sizes above are read little-endian
                    std::string tail = segment_dump(cut, h.hlen, size_t(h.text), size_t(h.data));
                    ASSERT_EQ(c.out.substr(c.out.size() - std::min(c.out.size(), tail.size())), tail);
                }
                // A symbol table cut short: the listing stops quietly before the first entry
                // whose name, class or aux count is missing, just as if the file ended there.
                if (!member && std::string(p.argv0) == "nm" && is_exec(cut) && len >= 32 &&
                    (fx.data[3] & 3) == 0 && (fx.data[28] | fx.data[29]) != 0 &&
                    len >= exec_symbols_at(fx.data)) {
                    size_t at = exec_symbols_at(fx.data), listed = (len - at + 2) / 16;
                    std::string ref = path("ref");
                    write_file(ref, prefix_of(fx.data, std::min(fx.data.size(), at + 16 * listed)));
                    ASSERT_EQ(c.out, kenx(p.argv0, ref).out);
                }
                if (!member && !p.error_word && is_v7(cut) && len >= 16) {
                    size_t text = fx.data[2] | fx.data[3] << 8, data = fx.data[4] | fx.data[5] << 8;
                    std::string tail = segment_dump(cut, 16, text, data);
                    ASSERT_EQ(c.out.substr(c.out.size() - std::min(c.out.size(), tail.size())), tail);
                }
            }
        }
    }
}

TEST_F(TruncationSweep, InspectorOnEveryCutOfEveryInput)
{
    std::vector<fixture> all = kenx_fixtures();
    for (const auto& set : {boot_fixtures(), exec_fixtures()})
        all.insert(all.end(), set.begin(), set.end());
    for (const fixture& fx : all) sweep_kenx(fx);
}

// romweld with the boot executable cut short and with the executable after it cut short.
TEST_F(TruncationSweep, ImageBuilderOnEveryCut)
{
    const fixture second = exec_fixtures()[0];
    for (const fixture& boot : boot_fixtures()) {
        write_file(path("boot.out"), boot.data);
        write_file(path("a1.out"), second.data);
        captured whole = run_tool(romweld_main, {"romweld", path("mem.bin"), path("boot.out"), path("a1.out")});
        ASSERT_EQ(whole.status, 0) << whole.err;
        size_t image_size = read_bytes(path("mem.bin")).size();

        for (bool cut_boot : {true, false}) {
            const fixture& victim = cut_boot ? boot : second;
            std::string name = path(cut_boot ? "boot.out" : "a1.out");
            image_fields h = image_fields_of(victim.data);
            size_t segments_end = h.hlen + size_t(h.text + h.data);
            for (size_t len = 0; len <= victim.data.size(); len++) {
                SCOPED_TRACE(boot.name + (cut_boot ? " cut" : " whole, second cut") + " at " +
                             std::to_string(len));
                write_file(path("boot.out"), cut_boot ? prefix_of(boot.data, len) : boot.data);
                write_file(path("a1.out"), cut_boot ? second.data : prefix_of(second.data, len));
                std::remove(path("mem.bin").c_str());
                captured c = run_tool(romweld_main, {"romweld", path("mem.bin"), path("boot.out"), path("a1.out")});
                std::string message;
                if (len < 32 || (cut_boot && len < h.hlen))
                    message = "Incomplete executable header";
                else if (len < segments_end)
                    message = "Error reading segment from executable";
                if (message.empty()) {
                    // A symbol table cut short only loses patches.
                    ASSERT_EQ(c.status, 0);
                    ASSERT_EQ(c.err, "");
                    ASSERT_EQ(read_bytes(path("mem.bin")).size(), image_size);
                } else {
                    ASSERT_EQ(c.status, 2);
                    ASSERT_EQ(c.err, "romweld:" + name + ": " + message + "\n");
                    if (cut_boot && len < 32) {
                        ASSERT_FALSE(file_exists(path("mem.bin")));
                    }
                }
            }
        }
    }
}

// segsplit on every cut: a failed run leaves no output, a complete one all three.
TEST_F(TruncationSweep, SplitterOnEveryCut)
{
    std::vector<fixture> all = exec_fixtures();
    for (const fixture& f : boot_fixtures()) all.push_back(f);
    for (const fixture& fx : all) {
        image_fields h = image_fields_of(fx.data);
        size_t text_end = h.hlen + size_t(h.text), data_end = text_end + size_t(h.data);
        for (size_t len = 0; len <= fx.data.size(); len++) {
            SCOPED_TRACE(fx.name + " cut at " + std::to_string(len));
            bytes cut = prefix_of(fx.data, len);
            write_file(path("a.out"), cut);
            for (const char* out : {"text.bin", "data.bin", "sizes.asm"}) std::remove(path(out).c_str());
            captured c = run_tool(segsplit_main, {"segsplit", path("a.out"), path("text.bin"),
                                                  path("data.bin"), path("sizes.asm")});
            auto part = [&](size_t from, size_t to) {
                to = std::min(to, len);
                return from >= to ? std::string() : text_of(bytes(cut.begin() + long(from), cut.begin() + long(to)));
            };
            if (len < data_end) {
                ASSERT_EQ(c.status, 2);
                ASSERT_EQ(c.err, len < 32 ? "segsplit: Incomplete executable header\n"
                                          : "segsplit: Error reading segment from executable\n");
                for (const char* out : {"text.bin", "data.bin", "sizes.asm"}) {
                    ASSERT_FALSE(file_exists(path(out))) << out;
                }
            } else {
                ASSERT_EQ(read_file(path("text.bin")), part(h.hlen, text_end));
                ASSERT_EQ(c.status, 0) << c.err;
                ASSERT_EQ(c.err, "");
                ASSERT_EQ(read_file(path("data.bin")), part(text_end, data_end));
                // The sizes file is text: CR LF on Windows.
#ifdef _WIN32
                const char* eol = "\r\n";
#else
                const char* eol = "\n";
#endif
                ASSERT_TRUE(starts_with(read_file(path("sizes.asm")),
                                        "TEXT_SIZE=" + std::to_string(h.text) + eol));
            }
        }
    }
}

}  // namespace
