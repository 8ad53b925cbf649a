// kenx entry and descent: program name and options pick the personality; each file argument
// is examined as a plain file or walked as an archive member by member; the kind test sends
// each file or member to the reader of its format.
#include <cstring>

#include "kenx.h"

// Personality from the program name: the character after the last '/', or the first one.
static int personality_from_name(const char* program)
{
    if (!program) return PERS_DUMP;
    const char* slash = std::strrchr(program, '/');
    char first = slash ? slash[1] : program[0];
    if (first == 's') return PERS_SIZE;
    if (first == 'n') return PERS_NM;
    return PERS_DUMP;
}

static void reset_run_state()
{
    personality = PERS_DUMP;
    several_files = false;
    prefix_file_name = 0;
    cur_name = nullptr;
    member_base = 0;
    byte_order = 0;
    module_count = 0;
    total_text = total_data = total_bss = 0;
    file_text = file_data = file_bss = 0;
    reset_dump_line();
    release_module();
    close_input();
}

// Reports go through one fully buffered stream; the buffer is installed before the first
// output of the process and kept for later runs in the same process.
static void buffer_stdout()
{
    static bool done = false;
    static char buffer[1 << 16];
    if (!done) {
        std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
        done = true;
    }
}

// Ends the run's output: everything buffered goes out, and a report that could not be written
// (a full disk, a file-size limit, a closed pipe) is said on standard error in the wording of
// the personality, since standard output itself is what failed.  Status 1 then.
static int finish_output(int status)
{
    bool failed = std::fflush(stdout) != 0 || std::ferror(stdout);
    if (failed) {
        show_output_error();
        // A later run in the same process starts with a clean stream.
        std::clearerr(stdout);
        status = 1;
    }
    std::fflush(stderr);
    return status;
}

int kenx_main(int argc, char** argv)
{
    buffer_stdout();
    reset_run_state();
    personality = personality_from_name(argc > 0 ? argv[0] : nullptr);

    // Options anywhere on the line; only the second character of each counts.
    int file_count = 0;
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (arg[0] != '-') {
            file_count++;
            continue;
        }
        if (arg[1] == 's') personality = PERS_SIZE;
        else if (arg[1] == 'n') personality = PERS_NM;
        else if (arg[1] == 'o') prefix_file_name++;
    }
    if (file_count == 0) return 1;
    several_files = file_count > 1;

    if (personality == PERS_SIZE) print_size_heading();
    int status = 0;
    for (int i = 1; i < argc && status == 0; i++) {
        if (argv[i][0] == '-') continue;
        if (inspect_argument(argv[i]) == INSPECT_END_RUN) status = 1;
    }
    if (status == 0 && personality == PERS_SIZE && several_files) {
        std::int32_t sum = add32(add32(total_text, total_data), total_bss);
        std::printf("%ld\t%ld\t%ld\t%ld\t%lx\tTotal\n", long(total_text), long(total_data),
                    long(total_bss), long(sum), hex32(sum));
    }
    status = finish_output(status);
    reset_run_state();
    return status;
}

// One file argument: a plain file, or an archive whose object members are examined in turn.
// Members that are archives themselves are entered in place, their members walked as if they
// belonged to the outer archive.
int inspect_argument(const char* arg_name)
{
    cur_name = arg_name;
    if (!open_input(arg_name)) {
        show_error(ERR_CANNOT_OPEN);
        return INSPECT_GO_ON;
    }
    member_base = 0;
    unsigned char magic[8];
    if (read_bytes(magic, 8) < 8 || std::memcmp(magic, "!<arch>\n", 8) != 0) {
        seek_input(0);
        int result = inspect_file(arg_name, nullptr);
        close_input();
        return result;
    }

    std::int64_t walk_pos = 8;
    for (;;) {
        char member_name[17];
        seek_input(walk_pos);
        std::int64_t member_size = read_member_header(member_name);
        if (member_size <= 0) break;
        walk_pos += 60;
        member_base = walk_pos;
        unsigned char first[2];
        int got = read_bytes(first, 2);
        if (got == 2 && first[0] == 0xA3 && first[1] == 0x86) {
            seek_input(walk_pos);
            inspect_file(member_name, arg_name);
        } else if (got == 2 && first[0] == '!' && first[1] == '<') {
            member_size = 8;
        }
        walk_pos += member_size + (member_size & 1);
    }
    close_input();
    return INSPECT_GO_ON;
}

// One 60-byte member header: the trimmed name into name_out (17 characters), and the data size,
// or 0 when the header is incomplete.  The size is an integer literal in base 8, 10 or 16.
std::int64_t read_member_header(char* name_out)
{
    unsigned char header[60];
    if (read_bytes(header, 60) < 60) return 0;

    std::memcpy(name_out, header, 16);
    name_out[16] = '\0';
    for (int i = 15; i > 0 && (name_out[i] == ' ' || name_out[i] == '/'); i--)
        name_out[i] = '\0';

    // The size field runs from offset 48 up to the terminator at 58; parsing never passes
    // it, so the value stays far inside 64 bits.
    const int SIZE_END = 58;
    int i = 48;
    while (i < SIZE_END && (header[i] == ' ' || (header[i] >= '\t' && header[i] <= '\r'))) i++;
    bool negative = false;
    if (i < SIZE_END && (header[i] == '+' || header[i] == '-')) negative = header[i++] == '-';
    int base = 10;
    if (i + 1 < SIZE_END && header[i] == '0' && (header[i + 1] == 'x' || header[i + 1] == 'X')) {
        base = 16;
        i += 2;
    } else if (i < SIZE_END && header[i] == '0') {
        base = 8;
    }
    std::int64_t value = 0;
    for (; i < SIZE_END; i++) {
        int c = header[i], digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else break;
        if (digit >= base) break;
        value = value * base + digit;
    }
    return negative ? -value : value;
}

// The kind of the file or member at the current position, from its first five bytes.
int read_file_kind()
{
    unsigned char head[5];
    if (read_bytes(head, 5) < 5) return show_error(ERR_CANNOT_READ_HEADER);
    if (head[0] == 0xA3 && head[1] == 0x86) {
        if (head[4] != std::uint8_t(head[0] + head[1] + head[2] + head[3]))
            return show_error(ERR_BAD_CHECKSUM);
        module_count = head[2] + 256 * head[3];
        return KIND_OBJECT;
    }
    if (head[0] == 0x01 && head[1] == 0x03) {
        module_count = 1;
        return KIND_EXEC;
    }
    if (head[1] == 0x01) {
        module_count = 1;
        return KIND_V7;
    }
    return show_error(ERR_BAD_MAGIC);
}

// One file or archive member starting at the current position: heading lines in the dump,
// then the reader and printer of its kind.
int inspect_file(const char* file_name, const char* archive_name)
{
    file_text = file_data = file_bss = 0;
    byte_order = 0;
    if (personality == PERS_DUMP) {
        if (archive_name) std::printf("ARCHIVEFILE '%s'\n", archive_name);
        std::printf("OBJECTFILE '%s'\n", file_name);
    }
    int result = INSPECT_GO_ON;
    switch (read_file_kind()) {
    case KIND_OBJECT:
        inspect_object_file(file_name, archive_name);
        break;
    case KIND_EXEC:
        seek_input(member_base);
        read_exec_header();
        if (personality == PERS_NM) list_exec_symbols();
        else if (personality == PERS_SIZE) print_exec_size();
        else dump_exec();
        break;
    case KIND_V7:
        seek_input(member_base);
        read_v7_header();
        if (personality == PERS_NM) {
            show_error(ERR_V7_SYMBOLS);
            result = INSPECT_END_RUN;
        } else if (personality == PERS_SIZE) {
            print_v7_size();
        } else {
            dump_v7();
        }
        break;
    default:
        break;
    }
    release_module();
    return result;
}
