// Fixtures for the kenx tests: object module files and archives built byte by byte, the worked
// example files, and a test base that writes files into a fresh directory and runs kenx there.
#ifndef VEK_TESTS_KENX_FIXTURE_H
#define VEK_TESTS_KENX_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "fixtures.h"
#include "run.h"

// One segment size in a module header: segment number, size code (1, 2 or 3), size.
struct obj_seg {
    int seg;
    int code;
    std::uint32_t size;
};

// One symbol: its name goes into the string table unless name_offset is given.
struct obj_sym {
    obj_sym(std::string n, unsigned f, std::uint32_t v = 0, int offset = -1)
        : name(std::move(n)), flags(f), value(v), name_offset(offset) {}
    std::string name;
    unsigned flags;
    std::uint32_t value;
    int name_offset;
};

struct obj_module {
    std::string name = "m";
    std::uint32_t bin_len = 0;
    unsigned version = 0x0100;
    std::vector<obj_seg> segs;
    std::vector<obj_sym> syms;
    bytes code = {0x00};  // byte code; placed after all module tables
};

// A whole object module file: file header, every module's tables, then the byte code of
// each module, with byte_pos filled in.  `count` overrides the module count in the header.
bytes object_file_bytes(const std::vector<obj_module>& modules, int count = -1);

// The worked examples: hello.o (object module), hello (executable, in any byte order), old
// (seventh edition).
bytes hello_object();
bytes hello_exec(int order = 0);
exec_fields hello_exec_fields(int order = 0);  // the header of hello
bytes old_v7();

// Expected reports of the worked examples.
extern const std::string HELLO_O_DUMP;
extern const std::string HELLO_O_NM;        // the symbol list of hello.o
extern const std::string HELLO_O_SIZE_ROW;  // its size row
// The size row of hello.o under another name: as an archive member, or the totals of a run
// that read it alone.
std::string hello_o_size_row(const std::string& shown_name);
// The symbol list of hello.o with -o: every line starts with `file` and ": ".
std::string hello_o_nm_prefixed(const std::string& file);
extern const std::string HELLO_EXEC_DUMP;
extern const char* const HELLO_EXEC_SIZE_ROW;
extern const std::string OLD_V7_DUMP;
extern const char* const OLD_V7_SIZE_ROW;

// The dump lines of a run of raw bytes: ": ", sixteen hex groups with a double blank in the
// middle, the characters from column 50, every line 68 characters long.
std::string dump_lines(const bytes& b);

// True when `text` begins with `prefix`.
bool starts_with(const std::string& text, const std::string& prefix);

constexpr const char* SIZE_HEADING = "text\tdata\tbss\tdec\thex\tfilename\n";

class KenxTest : public ::testing::Test {
protected:
    void SetUp() override { dir = make_temp_dir("kenx"); }
    void TearDown() override { remove_tree(dir); }

public:
    void put(const std::string& name, const bytes& data) { write_file(dir + "/" + name, data); }
    // Runs kenx in the test directory with the given argument 0 and arguments.
    run_result kenx(const std::vector<std::string>& args, const std::string& argv0 = "kenx",
                    bool merge_err = false);

    std::string dir;
};

// Asserts the whole outcome of a run.
void expect_run(const run_result& r, int status, const std::string& out, const std::string& err);

#endif
