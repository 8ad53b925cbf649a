// Executables: header fields in every byte order and header length, the symbol listing with
// continuation names, the new-format refusal, and the segment dumps.
#include "kenx_fixture.h"

namespace {

using KenxExec = KenxTest;

const char* const HELLO_NM =
    "00000000 T start\n"
    "0000000e T printline\n"
    "00000000 D message\n"
    "00000006 C buffer\n"
    "00000016 ? memtop\n";

// A symbol-only executable with the given entries: no text, no data.
bytes exec_with_symbols(const std::vector<bytes>& entries, unsigned flags = 0)
{
    exec_fields f;
    f.flags = flags;
    f.syms = std::uint32_t(16 * entries.size());
    bytes b = exec_header_bytes(f);
    for (const bytes& e : entries) put_bytes(b, e);
    return b;
}

TEST_F(KenxExec, WorkedExampleInEveryPersonality)
{
    put("hello", hello_exec());
    expect_run(kenx({"hello"}), 0, HELLO_EXEC_DUMP, "");
    expect_run(kenx({"hello"}, "size"), 0, std::string(SIZE_HEADING) + HELLO_EXEC_SIZE_ROW, "");
    expect_run(kenx({"hello"}, "nm"), 0, HELLO_NM, "");
    expect_run(kenx({"-n", "-o", "hello"}), 0,
               "hello: 00000000 T start\nhello: 0000000e T printline\n"
               "hello: 00000000 D message\nhello: 00000006 C buffer\nhello: 00000016 ? memtop\n",
               "");
    put("second", exec_with_symbols({exec_symbol_bytes("x", 1, 0x1A)}));
    expect_run(kenx({"-n", "hello", "second"}), 0,
               std::string("\nhello:\n") + HELLO_NM + "\nsecond:\n00000001 t x\n", "");
}

TEST_F(KenxExec, EveryByteOrderReadsTheSameFields)
{
    const char* names[4] = {"LITTLE_ENDIAN", "(2143)", "(3412)", "BIG_ENDIAN"};
    for (int order = 0; order < 4; order++) {
        put("hello", hello_exec(order));
        std::string dump = HELLO_EXEC_DUMP;
        std::string cpu_line = std::string("CPU  8086 ") + names[order] + "\n";
        dump.replace(dump.find("CPU  8086 LITTLE_ENDIAN\n"), 24, cpu_line);
        expect_run(kenx({"hello"}), 0, dump, "");
        expect_run(kenx({"-n", "hello"}), 0, HELLO_NM, "");
    }
}

TEST_F(KenxExec, ProcessorAndByteOrderNames)
{
    struct cpu_case {
        unsigned cpu;
        const char* line;
    };
    const cpu_case cases[] = {
        {0x04, "CPU  8086 LITTLE_ENDIAN\n"}, {0x0B, "CPU  m68k BIG_ENDIAN\n"},
        {0x0C, "CPU  ns16k LITTLE_ENDIAN\n"}, {0x12, "CPU  i386 (3412)\n"},
        {0x17, "CPU  sparc BIG_ENDIAN\n"},   {0x1B, "CPU  unknown BIG_ENDIAN\n"},
        {0x01, "CPU  unknown (2143)\n"},     {0xFE, "CPU  unknown (3412)\n"},
    };
    for (const cpu_case& c : cases) {
        exec_fields f;
        f.cpu = c.cpu;
        put("x", exec_header_bytes(f));
        EXPECT_TRUE(starts_with(kenx({"x"}).out, std::string("OBJECTFILE 'x'\nHLEN 32\n") + c.line))
            << c.line;
    }
    // i386 big-endian: 00 00 00 18 is 24; the same bytes little-endian are 24 << 24.
    exec_fields f;
    f.cpu = 0x13;
    f.text = 24;
    put("big", exec_header_bytes(f));
    f.cpu = 0x10;
    f.text = 24u << 24;
    bytes little = exec_header_bytes(f);
    put("little", little);
    EXPECT_EQ(kenx({"-s", "big", "little"}).out,
              std::string(SIZE_HEADING) + "24\t0\t0\t24\t18\tbig\n" +
                  "402653184\t0\t0\t402653184\t18000000\tlittle\n" +
                  "402653208\t0\t0\t402653208\t18000018\tTotal\n");
}

TEST_F(KenxExec, FlagNames)
{
    exec_fields f;
    f.flags = 0;
    put("x", exec_header_bytes(f));
    EXPECT_NE(kenx({"x"}).out.find("\nFLAGS:\n"), std::string::npos);
    f.flags = 0xDB;  // every bit but A_NSYM and A_SEP
    put("x", exec_header_bytes(f));
    EXPECT_NE(kenx({"x"}).out.find("\nFLAGS: A_UZP A_PAL FLG-08 A_EXEC A_PURE A_TOVLY\n"),
              std::string::npos);
}

TEST_F(KenxExec, HeaderLengthDecidesWhichFieldsExist)
{
    // Long form: relocation sizes and bases are read, and the symbol table follows the
    // relocation records.
    exec_fields f;
    f.hlen = 48;
    f.text = 2;
    f.syms = 16;
    f.trsize = 4;
    f.drsize = 2;
    f.tbase = 0x100;
    f.dbase = 0x200;
    bytes b = exec_header_bytes(f);
    put_bytes(b, {0xAA, 0xBB});
    put_fill(b, 6, 0xEE);  // relocation records
    put_bytes(b, exec_symbol_bytes("after", 7, 0x12));
    put("long", b);
    run_result r = kenx({"long"});
    EXPECT_NE(r.out.find("a_syms   = 0x00000010\n"
                         "a_trsize = 0x00000004\n"
                         "a_drsize = 0x00000002\n"
                         "a_tbase  = 0x00000100\n"
                         "a_dbase  = 0x00000200\n\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("SYMBOLS\n00000007 T after\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("TEXTSEG\n" + dump_lines({0xAA, 0xBB}) + "DATASEG\n"),
              std::string::npos);

    // 40 bytes: the two relocation sizes only; 36: a_trsize only; 20: nothing beyond the
    // first three fields, and the text starts at offset 20.
    struct len_case {
        unsigned hlen;
        const char* lines;
    };
    const len_case cases[] = {
        {40, "a_total  = 0x00000000\na_syms   = 0x00000010\na_trsize = 0x00000004\n"
             "a_drsize = 0x00000002\n\n"},
        {36, "a_total  = 0x00000000\na_syms   = 0x00000010\na_trsize = 0x00000004\n\n"},
        {32, "a_total  = 0x00000000\na_syms   = 0x00000010\n\n"},
    };
    for (const len_case& c : cases) {
        bytes h = b;
        h[4] = std::uint8_t(c.hlen);
        h.erase(h.begin() + c.hlen, h.begin() + 48);
        put("cut", h);
        EXPECT_NE(kenx({"cut"}).out.find(c.lines), std::string::npos) << c.hlen;
    }
    bytes tiny = exec_header_bytes(exec_fields{});
    tiny[4] = 20;
    tiny[8] = 3;  // a_text 3
    tiny.resize(20);
    put_bytes(tiny, {0x61, 0x62, 0x63});
    put("tiny", tiny);
    run_result t = kenx({"tiny"});
    EXPECT_NE(t.out.find("HLEN 20\n"), std::string::npos);
    EXPECT_NE(t.out.find("3\t0\t0\t3\t3\ttiny\n"), std::string::npos) << t.out;
    EXPECT_NE(t.out.find("NO SYMBOLS\n\nTEXTSEG\n" + dump_lines({0x61, 0x62, 0x63}) + "DATASEG\n"),
              std::string::npos)
        << t.out;
}

TEST_F(KenxExec, ValuesPrintAs32BitQuantities)
{
    exec_fields f;
    f.entry = 0xFFFFFFFF;
    f.total = 0x80000000;
    f.text = 24;
    f.data = 6;
    f.bss = 0xFFFFFFFF;
    f.syms = 16;
    bytes b = exec_header_bytes(f);
    b.resize(32);  // segments absent: the dumps show nothing for them
    put("neg", b);
    run_result r = kenx({"neg"});
    EXPECT_NE(r.out.find("a_entry  = 0xffffffff\na_total  = 0x80000000\n"), std::string::npos);
    EXPECT_NE(r.out.find("24\t6\t-1\t29\t1d\tneg\n"), std::string::npos) << r.out;
    EXPECT_TRUE(r.out.find("SYMBOLS\n\nTEXTSEG\nDATASEG\n") != std::string::npos) << r.out;

    put("sym", exec_with_symbols({exec_symbol_bytes("minus", 0xFFFFFFFE, 0x12)}));
    expect_run(kenx({"-n", "sym"}), 0, "fffffffe T minus\n", "");
}

TEST_F(KenxExec, SymbolLettersAndDecodedClasses)
{
    std::vector<bytes> entries = {
        exec_symbol_bytes("nul", 5, 0x00),    // first entry: a symbol of its own
        exec_symbol_bytes("abs", 1, 0x01),    exec_symbol_bytes("undef", 9, 0x10),
        exec_symbol_bytes("ext_t", 2, 0x12),  exec_symbol_bytes("ext_d", 3, 0x13),
        exec_symbol_bytes("ext_b", 4, 0x14),  exec_symbol_bytes("comm", 8, 0x15),
        exec_symbol_bytes("stat_t", 5, 0x1A), exec_symbol_bytes("stat_d", 6, 0x1B),
        exec_symbol_bytes("stat_b", 7, 0x1C), exec_symbol_bytes("odd", 0, 0x0E),
        exec_symbol_bytes("high", 0, 0x27),   exec_symbol_bytes("aux", 1, 0x12, 2, 0x24),
        exec_symbol_bytes("eightchr", 0, 0x13),
    };
    put("x", exec_with_symbols(entries));
    expect_run(kenx({"-n", "x"}), 0,
               "00000005 ? nul\n"
               "00000001 a abs\n"
               "         U undef\n"
               "00000002 T ext_t\n"
               "00000003 D ext_d\n"
               "00000004 C ext_b\n"
               "00000008 ? comm\n"
               "00000005 t stat_t\n"
               "00000006 d stat_d\n"
               "00000007 b stat_b\n"
               "00000000 ? odd\n"
               "00000000 ? high\n"
               "00000001 T aux\n"
               "00000000 D eightchr\n",
               "");
    run_result r = kenx({"x"});
    EXPECT_NE(r.out.find("SYMBOLS\n"
                         "00000005 n_sclass=C_NULL,N_UNDF nul\n"
                         "00000001 a abs\n"
                         "         U undef\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("00000008 n_sclass=C_EXT,N_COMM comm\n"), std::string::npos);
    EXPECT_NE(r.out.find("00000000 n_sclass=0010,6 odd\n"), std::string::npos);
    EXPECT_NE(r.out.find("00000000 n_sclass=0040,7 high\n"), std::string::npos);
    EXPECT_NE(r.out.find("00000001 T n_numaux=02 n_type=0024 aux\n"), std::string::npos);
    EXPECT_NE(r.out.find("00000000 D eightchr\n\nTEXTSEG\n"), std::string::npos);
}

TEST_F(KenxExec, HeaderCutShort)
{
    // The file ends inside a_data: that field and the ones after it read as -1, and the
    // segments, which lie past the end, dump as nothing.
    bytes b = hello_exec();
    b.resize(14);
    put("cut", b);
    expect_run(kenx({"cut"}), 0,
               "OBJECTFILE 'cut'\nHLEN 32\nCPU  8086 LITTLE_ENDIAN\nFLAGS: A_EXEC A_SEP\n"
               "a_entry  = 0xffffffff\na_total  = 0xffffffff\na_syms   = 0xffffffff\n\n" +
                   std::string(SIZE_HEADING) + "24\t-1\t-1\t22\t16\tcut\n\nSYMBOLS\n\nTEXTSEG\nDATASEG\n",
               "");
    expect_run(kenx({"-n", "cut"}), 0, "", "");
}

TEST_F(KenxExec, ContinuationNamesJoinTheLineBefore)
{
    // Two continuations extend one name; a continuation's own fields are not shown.
    put("x", exec_with_symbols({
                 exec_symbol_bytes("a_very_l", 0x10, 0x12),
                 exec_symbol_bytes("ong_name", 0x99, 0x00, 3, 7),
                 exec_symbol_bytes("_tail", 0x99, 0x00),
                 exec_symbol_bytes("next", 0x20, 0x13),
             }));
    expect_run(kenx({"-n", "-o", "x"}), 0,
               "x: 00000010 T a_very_long_name_tail\nx: 00000020 D next\n", "");
}

TEST_F(KenxExec, SymbolTableCutShortOrPartial)
{
    // a_syms of 40 holds two whole entries; the third half-entry is not read.
    bytes b = exec_with_symbols({exec_symbol_bytes("one", 1, 0x12), exec_symbol_bytes("two", 2, 0x12),
                                 exec_symbol_bytes("three", 3, 0x12)});
    b[28] = 40;
    put("partial", b);
    expect_run(kenx({"-n", "partial"}), 0, "00000001 T one\n00000002 T two\n", "");

    // The file ends inside entries: the listing stops at the first one cut short and ends
    // the open line.
    struct cut_case {
        std::size_t keep;  // bytes of the second entry present
        const char* out;
    };
    const cut_case cases[] = {
        {0, "00000001 T one\n"},   // nothing of the second entry
        {7, "00000001 T one\n"},   // name cut short
        {12, "00000001 T one\n"},  // n_sclass past the end
        {13, "00000001 T one\n"},  // n_numaux past the end
        {14, "00000001 T one\n00000002 T two\n"},  // n_type past the end: shown as absent
    };
    for (const cut_case& c : cases) {
        bytes t = exec_with_symbols({exec_symbol_bytes("one", 1, 0x12),
                                     exec_symbol_bytes("two", 2, 0x12, 0, 0x55)});
        t.resize(32 + 16 + c.keep);
        put("cut", t);
        expect_run(kenx({"-n", "cut"}), 0, c.out, "");
    }
    // Symbol table far beyond the end of the file: nothing listed, nothing reported.
    exec_fields f;
    f.text = 0x7FFFFFF0;
    f.data = 0x7FFFFFF0;
    f.syms = 0x7FFFFFF0;
    put("far", exec_header_bytes(f));
    expect_run(kenx({"-n", "far"}), 0, "", "");
}

TEST_F(KenxExec, NoSymbolsAndNewFormatTable)
{
    exec_fields f;
    f.text = 17;
    bytes b = exec_header_bytes(f);
    bytes text = pattern(17, 0x20);
    put_bytes(b, text);
    put("bare", b);
    expect_run(kenx({"-n", "bare"}), 0, "No symbols in 'bare'\n", "");
    run_result r = kenx({"bare"});
    EXPECT_EQ(r.out.find("a_syms"), std::string::npos);
    // 17 bytes: one full line and one line with one group.
    EXPECT_NE(r.out.find("\nNO SYMBOLS\n\nTEXTSEG\n" + dump_lines(text) + "DATASEG\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(dump_lines(text).size(), 2u * 69);

    put("new", exec_with_symbols({exec_symbol_bytes("s", 0, 0x12)}, 0x04 /* A_NSYM */));
    // Both reports come before the file-name heading would.
    expect_run(kenx({"-n", "new", "bare"}), 0, "No symbols in 'bare'\n",
               "nm: new: Executable has new format symbol table.\n\n");
    run_result d = kenx({"new"});
    EXPECT_NE(d.out.find("\nSYMBOLS\nError: Executable has new format symbol table.\n\n\nTEXTSEG\nDATASEG\n"),
              std::string::npos)
        << d.out;
    expect_run(kenx({"-s", "new"}), 0, std::string(SIZE_HEADING) + "0\t0\t0\t0\t0\tnew\n", "");
}

}  // namespace
