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
    st.input = open_file(argv[1], "rb");
    if (!st.input) return fail(MSG_OPEN_INPUT);
    image_header h;
    if (const char* message = read_image_header(st.input, st.buffer, h)) return fail(message);
    const int a_hlen = h.a_hlen;
    const std::int32_t a_text = h.a_text, a_data = h.a_data, a_bss = h.a_bss;
    const unsigned alloc = h.total_low;

    // Creating an output that is the executable itself would empty it before it is read.
    for (int i = 2; i <= 4; i++)
        if (same_file(argv[1], argv[i])) return fail(MSG_OVERWRITE);

    if (!seek_to(st.input, a_hlen)) return fail(MSG_SEEK_TEXT);
    if (int rc = write_segment(argv[2], a_text)) return rc;
    if (!seek_to(st.input, std::int64_t(a_hlen) + a_text)) return fail(MSG_SEEK_DATA);
    if (int rc = write_segment(argv[3], a_data)) return rc;

    // The sizes file is text: the host's own line ends.
    st.output = open_file(argv[4], "w");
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
    if (st.output) std::fclose(st.output);
    if (st.input) std::fclose(st.input);
    st.output = st.input = nullptr;
    // segsplit itself writes nothing to standard output; a failure there is still never kept
    // quiet.
    if (stdout_failed()) rc = fail(MSG_WRITE_STDOUT);
    return rc;
}
