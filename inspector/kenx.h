// kenx, the object inspector: services shared by every format it reads.  The program-wide
// state, the buffered input with its byte-order-aware readers, the error report, the hex/ASCII
// dump line and the size table.  Every format reader and printer works through these.
#ifndef VEK_KENX_H
#define VEK_KENX_H

#include <cstdint>
#include <cstdio>

// Personalities: what is printed for each file.
constexpr int PERS_DUMP = 0;
constexpr int PERS_SIZE = 1;
constexpr int PERS_NM = 2;

// File kinds, told apart by the first five bytes of a file or archive member.
constexpr int KIND_OBJECT = 0;
constexpr int KIND_EXEC = 1;
constexpr int KIND_V7 = 2;

// What an inspection step hands back up the descent: go on, or end the run now with status 1
// (a seventh-edition file met the symbol lister).
constexpr int INSPECT_GO_ON = 0;
constexpr int INSPECT_END_RUN = 1;

// Program-wide state, cleared at the start of every run by kenx_main.
extern int personality;
extern bool several_files;
extern int prefix_file_name;    // number of -o options seen
extern const char* cur_name;    // file argument being examined; the archive's name for members
extern std::int64_t member_base;  // first data byte of the current archive member, else 0
extern int byte_order;          // bit 0: high byte first; bit 1: high 16-bit unit first
extern int module_count;        // modules in the current file, from the kind test
extern std::int32_t total_text, total_data, total_bss;
extern std::int32_t file_text, file_data, file_bss;

// Sizes are 32-bit quantities that wrap as on the original 32-bit platform.
inline std::int32_t add32(std::int32_t a, std::int32_t b)
{
    return std::int32_t(std::uint32_t(a) + std::uint32_t(b));
}
// A 32-bit value as the printf family takes it for %lx, identical where long has 32 or 64 bits.
inline unsigned long hex32(std::int32_t v) { return (unsigned long)std::uint32_t(v); }

// The open input, `cur_file`: one file at a time, read through a large buffer.  Positions are
// 64-bit so that members deep inside big archives are reached without overflow; a position
// before the start of the file reads as end of file.
bool open_input(const char* path);
void close_input();
void seek_input(std::int64_t pos);
std::int64_t input_pos();
int refill_input();  // the slow path of read_byte

struct input_buffer {
    static constexpr std::size_t SIZE = 64 * 1024;
    unsigned char data[SIZE];
    std::size_t len;    // valid bytes in data
    std::size_t index;  // next byte to hand out
    std::int64_t start; // file position of data[0]
};
extern input_buffer cur_input;

// Readers.  Values are signed 32-bit; -1 marks the end of the file.
inline int read_byte()
{
    if (cur_input.index < cur_input.len) return cur_input.data[cur_input.index++];
    return refill_input();
}
int read_word();
std::int32_t read_long();  // -1 when the file ends inside the value
std::int32_t read_sized(int code);
int read_bytes(unsigned char* out, int count);  // number of bytes actually read

// Error report in the wording and on the stream of the personality; always -1.
enum kenx_error {
    ERR_CANNOT_OPEN,
    ERR_CANNOT_READ_HEADER,
    ERR_BAD_CHECKSUM,
    ERR_BAD_MAGIC,
    ERR_V7_SYMBOLS,
    ERR_BAD_SYMBOL_TABLE,
    ERR_OUT_OF_MEMORY,
    ERR_NEW_SYMBOL_TABLE,
    ERR_CANNOT_WRITE_OUTPUT,
};
int show_error(kenx_error which);
// The report that standard output could not be written: on standard error in every
// personality, since the dump's usual stream is the one that failed.
void show_output_error();

// Hex/ASCII dump line: 0-255 adds a byte, -1 flushes a partial line.
void dump_byte(int value);
void reset_dump_line();
// Hands up to `count` bytes from the current position to dump_byte, then flushes the line.
// Returns false when the file ended first.
bool dump_bytes_from_file(std::int64_t count);

// Size table.
void print_size_heading();
void print_size_row(std::int32_t text, std::int32_t data, std::int32_t bss, const char* name,
                    const char* member);
void add_to_totals(std::int32_t text, std::int32_t data, std::int32_t bss);

// Archive walk and dispatch (archive.cpp).
int kenx_main(int argc, char** argv);
int inspect_argument(const char* arg_name);
std::int64_t read_member_header(char* name_out);
int inspect_file(const char* file_name, const char* archive_name);
int read_file_kind();

// Object module files (object_module.cpp).
void inspect_object_file(const char* file_name, const char* archive_name);
void release_module();

// Executables (exec.cpp).
void read_exec_header();
void dump_exec();
void print_exec_size();
void list_exec_symbols();

// Seventh-edition executables (v7_exec.cpp).
void read_v7_header();
void dump_v7();
void print_v7_size();

#endif
