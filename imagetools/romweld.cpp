// romweld: lays a boot executable and up to nine more executables into one flat memory image.
// Each executable's text and data land on 16-byte paragraph boundaries, one after another, with
// the room its header reserves after it; the paragraph (segment) numbers of every image are
// patched into the boot executable at the slots its __segK_t / __segK_d symbols mark.
//
// Headers and symbols are read little-endian whatever the processor byte says.  All copying
// goes through one 1024-byte buffer; only one input is open at a time.  The image is written
// under a claimed name and takes its own name only when the run succeeds.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "exec_format.h"
#include "file_identity.h"
#include "image_io.h"
#include "romweld.h"
#include "utf8_names.h"
#include "whole_output.h"

namespace {

constexpr int MAX_IMAGES = 10;

const char USAGE[] = "Usage: romweld mem.bin boot.out [a1.out] ... [a9.out]";
const char MSG_STRIPPED[] = "Input file has been stripped!";
const char MSG_SEEK_SYMBOLS[] = "Cannot seek to start of symbols";
const char MSG_SEEK_INPUT[] = "Cannot seek to start of input segment";
const char MSG_SEEK_OUTPUT[] = "Cannot seek to start of output segment";
const char MSG_SEEK_PATCH[] = "Cannot seek to patch binary";
const char MSG_WRITE_PATCH[] = "Error patching output file";
const char MSG_SEEK_END[] = "Cannot seek to end of output";

// The segment numbers count 16-byte paragraphs, as an 8086 segment register does; each image's
// text and data start on a 16-byte boundary, so that every start has a whole segment number.
constexpr int SEGMENT_UNIT = 16;
constexpr int IMAGE_ALIGNMENT = 16;
static_assert(IMAGE_ALIGNMENT % SEGMENT_UNIT == 0, "an image start must be a whole segment");
static_assert((IMAGE_ALIGNMENT & (IMAGE_ALIGNMENT - 1)) == 0, "align_up needs a power of two");

// Everything the run keeps.
struct run_state {
    const char* boot_name;  // the boot executable as typed
    const char* cur_name;  // current input as typed; "" until the first is opened
    std::FILE* input;
    std::FILE* output;
    std::int64_t output_end;  // one past the last byte written to the image
    image_header header;
    std::int64_t text_patch[MAX_IMAGES];
    std::int64_t data_patch[MAX_IMAGES];
    unsigned char buffer[COPY_BUFFER_SIZE];
};

run_state st;
whole_output image;  // the image file, apart from the run state as it holds names

int fail(const char* message)
{
    std::fprintf(stderr, "romweld:%s: %s\n", st.cur_name, message);
    return 2;
}

std::int64_t align_up(std::int64_t x)
{
    return (x + IMAGE_ALIGNMENT - 1) & ~std::int64_t(IMAGE_ALIGNMENT - 1);
}

// Makes `name` the current input and reads its header.
int open_exec(const char* name)
{
    st.cur_name = name;
    if (st.input) {
        std::fclose(st.input);
        st.input = nullptr;
    }
    st.input = open_file(name, "rb");
    if (!st.input) return fail(MSG_OPEN_INPUT);
    if (const char* message = read_image_header(st.input, st.buffer, st.header))
        return fail(message);
    return 0;
}

// Where an executable's data starts in the image, given where its text starts: at the next
// paragraph after the text for A_SEP, with the text otherwise (text and data are one segment).
std::int64_t data_start(const image_header& h, std::int64_t text_start)
{
    if (h.a_flags & A_SEP) return align_up(text_start + h.a_text);
    return text_start;
}

// Fills the patch tables from the boot executable's symbol table.
int scan_symbols()
{
    const image_header& h = st.header;
    if (h.a_syms == 0) return fail(MSG_STRIPPED);

    // The sizes that place the symbol table; a longer header carries the relocation sizes that
    // lie between data and symbols.
    exec_header layout = {};
    layout.a_hlen = h.a_hlen;
    layout.a_text = h.a_text;
    layout.a_data = h.a_data;
    if (h.a_hlen > EXEC_SHORT_HLEN) {
        size_t extra = size_t(h.a_hlen - EXEC_SHORT_HLEN);
        if (std::fread(st.buffer, 1, extra, st.input) != extra) return fail(MSG_SHORT_HEADER);
        // A field the header length does not cover whole is 0.
        auto long_field = [&](int off) {
            return exec_field_present(h.a_hlen, off) ? get_le32(st.buffer + (off - EXEC_SHORT_HLEN))
                                                     : 0;
        };
        layout.a_trsize = long_field(EXEC_OFF_TRSIZE);
        layout.a_drsize = long_field(EXEC_OFF_DRSIZE);
    }
    if (!seek_to(st.input, exec_symbol_offset(layout))) return fail(MSG_SEEK_SYMBOLS);

    // Data and bss slots of an A_SEP boot executable count from its data, which the image
    // places at the text size aligned up.
    std::int64_t data_base = (h.a_flags & A_SEP) ? data_start(h, 0) : 0;
    unsigned char* e = st.buffer;
    while (std::fread(e, 1, EXEC_SYMBOL_SIZE, st.input) == size_t(EXEC_SYMBOL_SIZE)) {
        const unsigned char* name = e + SYM_OFF_NAME;
        unsigned sclass = e[SYM_OFF_SCLASS];
        unsigned section = sclass & N_SECT;
        if (std::memcmp(name, "__seg", 5) != 0) continue;
        if (name[6] != '_') continue;
        if ((sclass & N_CLASS) != C_EXT) continue;
        if (section != N_TEXT && section != N_DATA && section != N_BSS) continue;
        if (name[5] < '0' || name[5] > '9') continue;
        int k = name[5] - '0';
        std::int64_t slot = get_le32(e + SYM_OFF_VALUE);
        if (section == N_DATA || section == N_BSS) slot += data_base;
        if (name[7] == 't')
            st.text_patch[k] = slot;
        else if (name[7] == 'd')
            st.data_patch[k] = slot;
    }
    return 0;
}

void note_written(std::int64_t end)
{
    if (end > st.output_end) st.output_end = end;
}

// Copies `count` bytes from `in_offset` of the current input to `out_offset` of the image.
int copy_segment(std::int64_t out_offset, std::int64_t in_offset, std::int64_t count)
{
    if (!seek_to(st.input, in_offset)) return fail(MSG_SEEK_INPUT);
    if (!seek_to(st.output, out_offset)) return fail(MSG_SEEK_OUTPUT);
    std::int64_t at = out_offset;
    const char* message = copy_bytes(st.input, st.output, st.buffer, count, at);
    note_written(at);
    return message ? fail(message) : 0;
}

// Writes one segment number into its slot, low byte first as an 8086 loads a word.
int write_patch(std::int64_t offset, std::int64_t segment)
{
    if (offset <= 0) return 0;
    std::printf("Patch at offset 0x%05" PRIx64 " = %04" PRIx64 "\n", std::uint64_t(offset),
                std::uint64_t(segment));
    if (!seek_to(st.output, offset)) return fail(MSG_SEEK_PATCH);
    unsigned char word[2] = {std::uint8_t(segment & 0xFF), std::uint8_t((segment >> 8) & 0xFF)};
    if (offset + 2 > MAX_FILE_OFFSET + 1 || std::fwrite(word, 1, 2, st.output) != 2)
        return fail(MSG_WRITE_PATCH);
    note_written(offset + 2);
    return 0;
}

// Refuses an image name that reaches one of the executables: creating it would destroy it.
int check_overwrite(int argc, char** argv)
{
    for (int i = 2; i < argc; i++) {
        if (same_file(argv[1], argv[i])) {
            st.cur_name = argv[i];
            return fail(MSG_OVERWRITE);
        }
    }
    return 0;
}

// Places every executable, patches the boot image and finishes the file at its full length.
int place_images(int argc, char** argv)
{
    std::int64_t s = 0;
    for (int k = 0; k + 2 < argc; k++) {
        if (int rc = open_exec(argv[k + 2])) return rc;
        const image_header& h = st.header;
        std::printf("File %-14s seg=0x%04" PRIx64 " text=0x%04" PRIx32 " data=0x%04x\n",
                    argv[k + 2], std::uint64_t(s / SEGMENT_UNIT),
                    std::uint32_t(h.a_text / SEGMENT_UNIT), unsigned(h.total_low / SEGMENT_UNIT));
        std::int64_t d = data_start(h, s);
        if (h.a_flags & A_SEP) {
            if (int rc = copy_segment(s, h.a_hlen, h.a_text)) return rc;
            if (int rc = copy_segment(d, std::int64_t(h.a_hlen) + h.a_text, h.a_data))
                return rc;
        } else {
            if (int rc = copy_segment(s, h.a_hlen, std::int64_t(h.a_text) + h.a_data))
                return rc;
        }
        if (int rc = write_patch(st.text_patch[k], s / SEGMENT_UNIT)) return rc;
        if (int rc = write_patch(st.data_patch[k], d / SEGMENT_UNIT)) return rc;
        s = align_up(d + h.total_low);
    }

    // The image ends at S: extend it with a zero byte unless copies already reach that far.
    if (s - 1 < 0 || s - 1 > MAX_FILE_OFFSET) return fail(MSG_SEEK_END);
    if (st.output_end < s) {
        if (!seek_to(st.output, s - 1)) return fail(MSG_SEEK_END);
        if (std::fputc(0, st.output) == EOF) return fail(MSG_WRITE_OUTPUT);
    }
    int closed = std::fclose(st.output);
    st.output = nullptr;
    if (closed != 0) return fail(MSG_WRITE_OUTPUT);
    std::printf("Output file size %" PRId64 "Kb\n", (s + 1023) / 1024);
    return 0;
}

int run(int argc, char** argv)
{
    if (argc < 3 || argc > 3 + MAX_IMAGES - 1) return fail(USAGE);
    if (int rc = open_exec(argv[2])) return rc;
    st.boot_name = st.cur_name;
    if (int rc = check_overwrite(argc, argv)) return rc;
    st.cur_name = st.boot_name;
    resolve_output(argv[1], image);
    st.output = open_whole_output(image, "wb", "romweld");
    if (!st.output) return fail(MSG_OPEN_OUTPUT);
    if (int rc = scan_symbols()) return rc;
    return place_images(argc, argv);
}

}  // namespace

int romweld_main(int argc, char** argv)
{
    std::memset(&st, 0, sizeof st);
    st.cur_name = "";
    image = whole_output();
    int rc = run(argc, argv);
    // The report lines go out last; when they cannot, the run fails, after what it said
    // before.  No file is concerned, so the name is empty, as in the usage line.
    if (end_image_run(st.input, st.output)) {
        st.cur_name = "";
        rc = fail(MSG_WRITE_STDOUT);
    }
    // Only a run that succeeded puts its image in place; the image file cannot be replaced
    // when its name is taken in a way that opening it did not show.
    if (rc == 0 && !keep_outputs(&image, 1)) {
        st.cur_name = st.boot_name;
        rc = fail(MSG_OPEN_OUTPUT);
    }
    drop_outputs(&image, 1);
    return rc;
}
