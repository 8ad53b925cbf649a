// The walk of kenx: each file argument is examined as a plain file or walked as an archive
// member by member; the kind test sends each file or member to the reader of its format.
#include "inspect.h"

#include <cstdio>
#include <cstring>

#include "exec_format.h"
#include "formats.h"
#include "input.h"
#include "records.h"
#include "report.h"

current_file cur_file;

void reset_walk() { cur_file = current_file(); }

namespace {

// Archives: a magic string, then members, each a 60-byte header and its data padded to an
// even size.  A member beginning with "!<" is an archive itself.
constexpr char ARCHIVE_MAGIC[] = "!<arch>\n";
constexpr int ARCHIVE_MAGIC_LEN = 8;
constexpr int MEMBER_HEADER_LEN = 60;
constexpr int MEMBER_NAME_LEN = 16;
constexpr int MEMBER_SIZE_AT = 48;
constexpr int MEMBER_SIZE_END = 58;  // the size field ends at the header's terminator

constexpr int KIND_OBJECT = 0;
constexpr int KIND_EXEC = 1;
constexpr int KIND_V7 = 2;
constexpr int KIND_NONE = -1;  // reported already

struct file_kind {
    int kind;
    int module_count;  // modules in the file: from the header of an object module file, else 1
};

// One member header: the trimmed name into name_out (17 characters), and the data size, or 0
// when the header is incomplete.  The size is an integer literal in base 8, 10 or 16.
std::int64_t read_member_header(char* name_out)
{
    unsigned char header[MEMBER_HEADER_LEN];
    if (read_bytes(header, MEMBER_HEADER_LEN) < MEMBER_HEADER_LEN) return 0;

    std::memcpy(name_out, header, MEMBER_NAME_LEN);
    name_out[MEMBER_NAME_LEN] = '\0';
    for (int i = MEMBER_NAME_LEN - 1; i > 0 && (name_out[i] == ' ' || name_out[i] == '/'); i--)
        name_out[i] = '\0';

    // Parsing never passes the end of the size field, so the value stays far inside 64 bits.
    int i = MEMBER_SIZE_AT;
    while (i < MEMBER_SIZE_END && (header[i] == ' ' || (header[i] >= '\t' && header[i] <= '\r')))
        i++;
    bool negative = false;
    if (i < MEMBER_SIZE_END && (header[i] == '+' || header[i] == '-')) negative = header[i++] == '-';
    int base = 10;
    if (i + 1 < MEMBER_SIZE_END && header[i] == '0' && (header[i + 1] == 'x' || header[i + 1] == 'X')) {
        base = 16;
        i += 2;
    } else if (i < MEMBER_SIZE_END && header[i] == '0') {
        base = 8;
    }
    std::int64_t value = 0;
    for (; i < MEMBER_SIZE_END; i++) {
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
file_kind read_file_kind()
{
    unsigned char head[KIND_TEST_LEN];
    if (read_bytes(head, KIND_TEST_LEN) < KIND_TEST_LEN) {
        show_error(ERR_CANNOT_READ_HEADER);
        return {KIND_NONE, 0};
    }
    if (head[0] == OBJECT_MAGIC_0 && head[1] == OBJECT_MAGIC_1) {
        if (head[4] != std::uint8_t(head[0] + head[1] + head[2] + head[3])) {
            show_error(ERR_BAD_CHECKSUM);
            return {KIND_NONE, 0};
        }
        return {KIND_OBJECT, head[2] + 256 * head[3]};
    }
    if (head[0] == EXEC_MAGIC_0 && head[1] == EXEC_MAGIC_1) return {KIND_EXEC, 1};
    if (head[1] == V7_MAGIC_1) return {KIND_V7, 1};
    show_error(ERR_BAD_MAGIC);
    return {KIND_NONE, 0};
}

// One file or archive member starting at the current position: heading lines in the dump,
// then the reader and printers of its kind.  Values read little-endian unless the file's
// header names another order.
int inspect_file(const char* file_name, const char* archive_name)
{
    set_byte_order(LITTLE_ENDIAN_ORDER);
    if (options.personality == PERS_DUMP) {
        if (archive_name) std::printf("ARCHIVEFILE '%s'\n", archive_name);
        std::printf("OBJECTFILE '%s'\n", file_name);
    }
    int result = INSPECT_GO_ON;
    file_kind k = read_file_kind();
    switch (k.kind) {
    case KIND_OBJECT:
        inspect_object_file(file_name, archive_name, k.module_count);
        break;
    case KIND_EXEC:
        seek_input(cur_file.member_base);
        inspect_exec();
        break;
    case KIND_V7:
        seek_input(cur_file.member_base);
        result = inspect_v7();
        break;
    default:
        break;
    }
    return result;
}

// The members of an archive from its first member header on.  Object members are examined in
// turn; a member that is an archive itself is entered in place, its members walked as if they
// belonged to the outer archive; every other member is passed over.  The walk ends at a member
// header that is incomplete or gives no size.
void walk_archive(const char* arg_name)
{
    std::int64_t walk_pos = ARCHIVE_MAGIC_LEN;
    for (;;) {
        char member_name[MEMBER_NAME_LEN + 1];
        seek_input(walk_pos);
        std::int64_t member_size = read_member_header(member_name);
        if (member_size <= 0) break;
        walk_pos += MEMBER_HEADER_LEN;
        cur_file.member_base = walk_pos;
        unsigned char first[2];
        int got = read_bytes(first, 2);
        if (got == 2 && first[0] == OBJECT_MAGIC_0 && first[1] == OBJECT_MAGIC_1) {
            seek_input(walk_pos);
            inspect_file(member_name, arg_name);
        } else if (got == 2 && first[0] == '!' && first[1] == '<') {
            member_size = ARCHIVE_MAGIC_LEN;  // step over the inner magic only
        }
        walk_pos += member_size + (member_size & 1);
    }
}

}  // namespace

// One file argument: a plain file, or an archive whose members are walked.
int inspect_argument(const char* arg_name)
{
    cur_file.name = arg_name;
    if (!open_input(arg_name)) {
        show_error(ERR_CANNOT_OPEN);
        return INSPECT_GO_ON;
    }
    cur_file.member_base = 0;
    unsigned char magic[ARCHIVE_MAGIC_LEN];
    if (read_bytes(magic, ARCHIVE_MAGIC_LEN) < ARCHIVE_MAGIC_LEN ||
        std::memcmp(magic, ARCHIVE_MAGIC, ARCHIVE_MAGIC_LEN) != 0) {
        seek_input(0);
        int result = inspect_file(arg_name, nullptr);
        close_input();
        return result;
    }
    walk_archive(arg_name);
    close_input();
    return INSPECT_GO_ON;
}
