/*
 * Builds kenx's input files as bytes in memory, holds the reports expected for them, and runs the
 * program to compare the two. Object modules are assembled from descriptions by a two-pass writer,
 * while the executable and the seventh edition file are laid out piece by piece. The expected
 * reports are fixed text that mirrors those inputs, so a changed size, symbol or code byte must be
 * changed in the matching rows and dumps too.
 */
#include "kenx_fixture.h"

// Code 0 matches none of the tests and writes nothing, so a field with that code takes no space in
// the file.
static void put_sized(bytes& b, int code, std::uint32_t v)
{
    if (code == 1) put_u8(b, v);
    if (code == 2) put_u16(b, v);
    if (code == 3) put_u32(b, v);
}

// The top two bits of a symbol's 16-bit flags give the width code of its value: 0x8080 gives 2
// (two bytes), 0x4043 gives 1, and 0x004F gives 0, so no value is stored.
static int value_code(unsigned flags) { return int(flags >> 14) & 3; }

// A negative `count` means the real number of modules. Any other value changes just the header
// field; the modules written stay the same, which lets a test make the two disagree.
bytes object_file_bytes(const std::vector<obj_module>& modules, int count)
{
    unsigned n = count < 0 ? unsigned(modules.size()) : unsigned(count);
    bytes head = {0xA3, 0x86, std::uint8_t(n), std::uint8_t(n >> 8)};
    // The fifth byte is the low eight bits of the sum of the first four: for one module 0xA3 +
    // 0x86 + 1 + 0 = 0x12A, stored as 0x2A. A test that patches the count afterwards has to adjust
    // this byte as well.
    head.push_back(std::uint8_t(head[0] + head[1] + head[2] + head[3]));

    // Tables first, with byte_pos left for the second pass.
    std::vector<bytes> tables;
    std::size_t tables_len = 0;
    for (const obj_module& m : modules) {
        bytes strings;
        // The module name sits at offset 0 and symbol names follow, each with its NUL. For hello
        // that puts _main at 6, _printf at 12 and _buf at 20, in a table of 25 bytes.
        put_text(strings, m.name);
        put_u8(strings, 0);
        std::vector<unsigned> offsets;
        for (const obj_sym& s : m.syms) {
            // A given offset is written unchecked and the name is left out of the table, so a
            // symbol can point past the end.
            if (s.name_offset >= 0) {
                offsets.push_back(unsigned(s.name_offset));
                continue;
            }
            offsets.push_back(unsigned(strings.size()));
            put_text(strings, s.name);
            put_u8(strings, 0);
        }
        bytes t;
        put_u32(t, 0);  // byte_pos, filled below
        put_u32(t, m.bin_len);
        put_u16(t, unsigned(strings.size()));
        put_u16(t, m.version);
        put_u32(t, 0);
        std::uint32_t codes = 0;
        // Two bits per segment: code 2 for segment 0 and code 1 for segment 3 give 0x42. List a
        // segment at most once, since repeated codes would be ORed together while both sizes were
        // still written.
        for (const obj_seg& s : m.segs) codes |= std::uint32_t(s.code) << (2 * s.seg);
        for (int k = 3; k >= 0; k--) put_u8(t, codes >> (8 * k));  // big-endian
        // Sizes go out in ascending segment order whatever the order of `segs`, because nothing
        // but the code word tells which segment a size belongs to.
        for (int seg = 0; seg < 16; seg++)
            for (const obj_seg& s : m.segs)
                if (s.seg == seg) put_sized(t, s.code, s.size);
        put_u16(t, unsigned(m.syms.size()));
        for (std::size_t i = 0; i < m.syms.size(); i++) {
            put_u16(t, offsets[i]);
            put_u16(t, m.syms[i].flags);
            put_sized(t, value_code(m.syms[i].flags), m.syms[i].value);
        }
        put_bytes(t, strings);
        tables_len += t.size();
        tables.push_back(t);
    }
    // Byte code starts after the tables of all modules, so no position is known until the first
    // pass ends. For hello: 5 header bytes + 65 table bytes = 70, the BYTEPOS 00000046 of its
    // dump.
    std::uint32_t pos = std::uint32_t(head.size() + tables_len);
    bytes out = head;
    for (std::size_t i = 0; i < modules.size(); i++) {
        bytes pos_bytes;
        put_u32(pos_bytes, pos);
        // Overwrites the four placeholder bytes at the front of the table; this must come before
        // the table is appended to `out`, which takes its bytes as they are then.
        std::copy(pos_bytes.begin(), pos_bytes.end(), tables[i].begin());
        put_bytes(out, tables[i]);
        pos += std::uint32_t(modules[i].code.size());
    }
    for (const obj_module& m : modules) put_bytes(out, m.code);
    return out;
}

bytes hello_object()
{
    obj_module m;
    m.name = "hello";
    m.bin_len = 0x0E;
    m.segs = {{0, 2, 5}, {3, 1, 2}};
    m.syms = {{"_main", 0x8080, 0}, {"_printf", 0x004F}, {"_buf", 0x4043, 0x20}};
    // In dump order: 20 selects SEG 0, 02 sets RELSZ 2, 41 E8 is one literal byte, E0 01 is symbol
    // 1 relative to PC, 42 C3 90 is two literals, 23 selects SEG 3, 80 04 00 is SEG0+0x0004 and 00
    // ends the list.
    m.code = {0x20, 0x02, 0x41, 0xE8, 0xE0, 0x01, 0x42, 0xC3, 0x90, 0x23, 0x80, 0x04, 0x00, 0x00};
    return object_file_bytes({m});
}

exec_fields hello_exec_fields(int order)
{
    exec_fields f;
    f.flags = 0x30;
    // The byte order is carried in the low bits of the cpu field; hello_exec passes the same
    // `order` to the symbols so that header and table agree.
    f.cpu = 0x04 | unsigned(order);
    f.text = 24;
    f.data = 6;
    f.bss = 16;
    f.total = 0x8000;
    // Six symbol entries of 16 bytes; adding or removing one in hello_exec changes this.
    f.syms = 96;
    return f;
}

bytes hello_exec(int order)
{
    bytes b = exec_header_bytes(hello_exec_fields(order));
    // 24 bytes of text, matching f.text. The second function starts at byte 14, the 0x0e of its
    // symbol.
    put_bytes(b, {0x55, 0x89, 0xe5, 0xb8, 0x05, 0x00, 0x50, 0xe8, 0x04, 0x00, 0x89, 0xec,
                  0x5d, 0xc3, 0x55, 0x89, 0xe5, 0x8b, 0x46, 0x04, 0x5d, 0xc3, 0x90, 0x90});
    put_text(b, "hello\n");
    put_bytes(b, exec_symbol_bytes("start", 0, 0x12, 0, 0, order));
    // A name too long for one entry: the next entry, "e" with class 0, carries the rest, and the
    // dump shows a single line, printline. The two must stay adjacent.
    put_bytes(b, exec_symbol_bytes("printlin", 0x0e, 0x12, 0, 0, order));
    put_bytes(b, exec_symbol_bytes("e", 0, 0, 0, 0, order));
    put_bytes(b, exec_symbol_bytes("message", 0, 0x13, 0, 0, order));
    put_bytes(b, exec_symbol_bytes("buffer", 6, 0x14, 0, 0, order));
    // 0x16 is 22, the end of 6 data bytes and 16 bss bytes.
    put_bytes(b, exec_symbol_bytes("memtop", 0x16, 0x11, 0, 0, order));
    return b;
}

bytes old_v7()
{
    // Sixteen header bytes, with text size 4 and data size 2, then four bytes of text and the two
    // data bytes "hi".
    return {0x07, 0x01, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x00, 0x00, 0x00, 0x00, 0x00, 0xb8, 0x01, 0x00, 0xc3, 0x68, 0x69};
}

namespace {

// The symbol list of hello.o, every line after `prefix`.
std::string hello_o_nm_after(const std::string& prefix)
{
    return prefix + "00000000 T _main\n" + prefix + "         U _printf\n" + prefix +
           "00000020 C _buf\n";
}

}  // namespace

const std::string HELLO_O_NM = hello_o_nm_after("");
std::string hello_o_nm_prefixed(const std::string& file) { return hello_o_nm_after(file + ": "); }

// Text 5 and data 2 come from segments 0 and 3, bss 32 from the 0x20 of _buf; the sum is 39, or
// 0x27.
std::string hello_o_size_row(const std::string& shown_name)
{
    return "5\t2\t32\t39\t27\t" + shown_name + "\n";
}
// Must stay above HELLO_O_DUMP, which copies it during static initialization; within one source
// file that runs in order of definition.
const std::string HELLO_O_SIZE_ROW = hello_o_size_row("hello.o");

const std::string HELLO_O_DUMP = std::string(
    "OBJECTFILE 'hello.o'\n"
    "MODULE  'hello'\n"
    "BYTEPOS 00000046\n"
    "BINLEN  0000000e\n"
    "STRINGS 002d +0019\n"
    "VERSION 1.0\n"
    "SEG0 00000005\n"
    "SEG3 00000002\n"
    "\n"
    "SYMS 3\n"
    "SYM 0    00000000 ..E.T _main\n"
    "SYM 1    00000000 ...IU _printf\n"
    "SYM 2    00000020 ...ID _buf\n"
    "\n") + SIZE_HEADING + HELLO_O_SIZE_ROW + "\n"
    "BYTECODE\n"
    "SEG 0\n"
    "RELSZ 2\n"
    ": e8                                                .               \n"
    "DW _printf-PC\n"
    ": c3 90                                             ..              \n"
    "SEG 3\n"
    "DW SEG0+0x0004\n"
    "\n";

const char* const HELLO_EXEC_SIZE_ROW = "24\t6\t16\t46\t2e\thello\n";

const std::string HELLO_EXEC_DUMP = std::string(
    "OBJECTFILE 'hello'\n"
    "HLEN 32\n"
    "CPU  8086 LITTLE_ENDIAN\n"
    "FLAGS: A_EXEC A_SEP\n"
    "a_entry  = 0x00000000\n"
    "a_total  = 0x00008000\n"
    "a_syms   = 0x00000060\n"
    "\n") + SIZE_HEADING + HELLO_EXEC_SIZE_ROW + "\n"
    "SYMBOLS\n"
    "00000000 T start\n"
    "0000000e T printline\n"
    "00000000 D message\n"
    "00000006 C buffer\n"
    "00000016 n_sclass=C_EXT,N_ABS memtop\n"
    "\n"
    "TEXTSEG\n"
    ": 55 89 e5 b8 05 00 50 e8  04 00 89 ec 5d c3 55 89  U.....P.....].U.\n"
    ": e5 8b 46 04 5d c3 90 90                           ..F.]...        \n"
    "DATASEG\n"
    ": 68 65 6c 6c 6f 0a                                 hello.          \n";

const char* const OLD_V7_SIZE_ROW = "4\t2\t0\t6\t6\told\n";

const std::string OLD_V7_DUMP = std::string(
    "OBJECTFILE 'old'\n"
    "TYPE: impure\n"
    "\n") + SIZE_HEADING + OLD_V7_SIZE_ROW + "\n"
    "TEXTSEG\n"
    ": b8 01 00 c3                                       ....            \n"
    "DATASEG\n"
    ": 68 69                                             hi              \n";

// Empty input gives an empty string, and a short last line is padded to full width.
std::string dump_lines(const bytes& b)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t at = 0; at < b.size(); at += 16) {
        std::string line(66, ' ');
        for (std::size_t i = 0; i < 16 && at + i < b.size(); i++) {
            std::uint8_t v = b[at + i];
            // From the ninth byte on, columns shift by one to make the double blank: byte 7 is at
            // 21, byte 8 at 25. Byte 15 ends at column 47, clear of the characters at 50.
            std::size_t col = 3 * i + (i >= 8 ? 1 : 0);
            line[col] = digits[v >> 4];
            line[col + 1] = digits[v & 15];
            // The range starts at 33, so a blank (0x20) is shown as '.' too.
            line[50 + i] = (v >= 33 && v <= 126) ? char(v) : '.';
        }
        out += ": " + line + "\n";
    }
    return out;
}

bool starts_with(const std::string& text, const std::string& prefix)
{
    // compare clamps the length to the text, so a text shorter than the prefix compares unequal
    // rather than failing.
    return text.compare(0, prefix.size(), prefix) == 0;
}

run_result KenxTest::kenx(const std::vector<std::string>& args, const std::string& argv0,
                          bool merge_err)
{
    run_spec spec;
    spec.merge_err = merge_err;
    spec.program = KENX_PATH;
    // Argument 0 is separate from the program path, so a test can pick a personality such as
    // "size" while the same binary runs.
    spec.argv.push_back(argv0);
    spec.argv.insert(spec.argv.end(), args.begin(), args.end());
    spec.cwd = dir;
    return run_program(spec);
}

void expect_run(const run_result& r, int status, const std::string& out, const std::string& err)
{
    // EXPECT rather than ASSERT, so one failing run reports its status and both streams together.
    EXPECT_EQ(r.status, status);
    EXPECT_EQ(r.out, out);
    EXPECT_EQ(r.err, err);
    // Reports are text: every line ends in CR LF on Windows, in LF elsewhere.
    EXPECT_EQ(r.raw_out, host_text(out));
    EXPECT_EQ(r.raw_err, host_text(err));
}
