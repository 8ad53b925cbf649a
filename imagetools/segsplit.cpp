// segsplit: takes one executable apart into its raw text segment, its raw data segment and a
// four-line include file that gives the segment sizes to assembler source.
//
// The header is read little-endian whatever the processor byte says.  Both copies go through
// one 1024-byte buffer.  The outputs come into being in command-line order, each only after the
// one before it is complete.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "exec_format.h"
#include "file_identity.h"
#include "image_io.h"
#include "segsplit.h"
#include "utf8_names.h"

namespace {

const char USAGE[] = "Usage: segsplit a.out text.bin data.bin sizes.asm";
const char MSG_SEEK_TEXT[] = "Cannot seek to start of text";
const char MSG_SEEK_DATA[] = "Cannot seek to start of data";
const char MSG_OUTPUT_TWICE[] = "Output file would overwrite another output file";

// The arguments: the executable, then the three outputs in the order they are written.
constexpr int ARG_INPUT = 1;
constexpr int ARG_TEXT = 2;
constexpr int ARG_DATA = 3;
constexpr int ARG_SIZES = 4;

struct run_state {
    std::FILE* input;
    std::FILE* output;  // the file being written now
    unsigned char buffer[COPY_BUFFER_SIZE];
};

run_state st;

int fail(const char* message)
{
    std::fprintf(stderr, "segsplit: %s\n", message);
    return 2;
}

int close_output()
{
    int closed = std::fclose(st.output);
    st.output = nullptr;
    return closed == 0 ? 0 : fail(MSG_WRITE_OUTPUT);
}

// Does output `k` name the same file as an output written before it?  Asked once for all
// outputs before anything is written, and again just before output `k` is created: by then the
// earlier outputs exist, so another spelling of a name that did not exist at the start (a
// dangling link, a path through another folder) is caught before it empties a segment.
bool names_earlier_output(char** argv, int k)
{
    for (int j = ARG_TEXT; j < k; j++)
        if (same_file(argv[j], argv[k])) return true;
    return false;
}

// Creates `name` and copies `count` bytes into it from the executable's current position.
int write_segment(const char* name, std::int32_t count)
{
    st.output = open_file(name, "wb");
    if (!st.output) return fail(MSG_OPEN_OUTPUT);
    std::int64_t at = 0;
    if (const char* message = copy_bytes(st.input, st.output, st.buffer, count, at))
        return fail(message);
    return close_output();
}

int run(int argc, char** argv)
{
    if (argc != 5) return fail(USAGE);
    st.input = open_file(argv[ARG_INPUT], "rb");
    if (!st.input) return fail(MSG_OPEN_INPUT);
    image_header h;
    if (const char* message = read_image_header(st.input, st.buffer, h)) return fail(message);
    const int a_hlen = h.a_hlen;
    const std::int32_t a_text = h.a_text, a_data = h.a_data, a_bss = h.a_bss;
    const unsigned alloc = h.total_low;

    // Creating an output that is the executable itself would empty it before it is read; one
    // that is another output would empty the segment written there.
    for (int i = ARG_TEXT; i <= ARG_SIZES; i++)
        if (same_file(argv[ARG_INPUT], argv[i])) return fail(MSG_OVERWRITE);
    for (int i = ARG_TEXT; i <= ARG_SIZES; i++)
        if (names_earlier_output(argv, i)) return fail(MSG_OUTPUT_TWICE);

    if (!seek_to(st.input, a_hlen)) return fail(MSG_SEEK_TEXT);
    if (int rc = write_segment(argv[ARG_TEXT], a_text)) return rc;
    if (!seek_to(st.input, std::int64_t(a_hlen) + a_text)) return fail(MSG_SEEK_DATA);
    if (names_earlier_output(argv, ARG_DATA)) return fail(MSG_OUTPUT_TWICE);
    if (int rc = write_segment(argv[ARG_DATA], a_data)) return rc;

    // The sizes file is text: the host's own line ends.
    if (names_earlier_output(argv, ARG_SIZES)) return fail(MSG_OUTPUT_TWICE);
    st.output = open_file(argv[ARG_SIZES], "w");
    if (!st.output) return fail(MSG_OPEN_OUTPUT);
    if (std::fprintf(st.output, "TEXT_SIZE=%ld\nDATA_SIZE=%ld\nBSS_SIZE=%ld\nALLOC_SIZE=%ld\n",
                     long(a_text), long(a_data), long(a_bss), long(alloc)) < 0)
        return fail(MSG_WRITE_OUTPUT);
    return close_output();
}

}  // namespace

int segsplit_main(int argc, char** argv)
{
    std::memset(&st, 0, sizeof st);
    int rc = run(argc, argv);
    // segsplit itself writes nothing to standard output; a failure there is still never kept
    // quiet.
    if (end_image_run(st.input, st.output)) rc = fail(MSG_WRITE_STDOUT);
    return rc;
}
