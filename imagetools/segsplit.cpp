// segsplit: takes one executable apart into its raw text segment, its raw data segment and a
// four-line include file that gives the segment sizes to assembler source.
//
// The header is read little-endian whatever the processor byte says.  Both copies go through
// one 1024-byte buffer.  The outputs are written in command-line order, each under a claimed
// name, and take their own names together only when the run succeeds.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "exec_format.h"
#include "file_identity.h"
#include "image_io.h"
#include "segsplit.h"
#include "utf8_names.h"
#include "whole_output.h"

namespace {

const char USAGE[] = "Usage: segsplit a.out text.bin data.bin sizes.asm";
const char MSG_SEEK_TEXT[] = "Cannot seek to start of text";
const char MSG_SEEK_DATA[] = "Cannot seek to start of data";
const char MSG_OUTPUT_TWICE[] = "Output file would overwrite another output file";

// The arguments: the executable, then the three outputs in the order they are written.
constexpr int ARG_INPUT = 1;
constexpr int ARG_FIRST_OUTPUT = 2;

// The outputs by their place among the three.
constexpr int OUT_TEXT = 0;
constexpr int OUT_DATA = 1;
constexpr int OUT_SIZES = 2;
constexpr int OUTPUT_COUNT = 3;

struct run_state {
    std::FILE* input;
    std::FILE* output;  // the file being written now
    unsigned char buffer[COPY_BUFFER_SIZE];
};

run_state st;
whole_output outputs[OUTPUT_COUNT];  // apart from the run state as they hold names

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

// Do two outputs lead to one file?  Their links are followed and their folders compared, so
// that names of a file not made yet (a dangling link, a path through another folder) are
// found as well as names of an existing one.
bool outputs_meet()
{
    for (int k = 0; k < OUTPUT_COUNT; k++)
        for (int j = 0; j < k; j++)
            if (same_output(outputs[j], outputs[k])) return true;
    return false;
}

// Creates output `k` and copies `count` bytes into it from the executable's current position.
int write_segment(int k, std::int32_t count)
{
    st.output = open_whole_output(outputs[k], "wb", "segsplit");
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
    for (int k = 0; k < OUTPUT_COUNT; k++)
        if (same_file(argv[ARG_INPUT], argv[ARG_FIRST_OUTPUT + k])) return fail(MSG_OVERWRITE);
    for (int k = 0; k < OUTPUT_COUNT; k++) resolve_output(argv[ARG_FIRST_OUTPUT + k], outputs[k]);
    if (outputs_meet()) return fail(MSG_OUTPUT_TWICE);

    if (!seek_to(st.input, a_hlen)) return fail(MSG_SEEK_TEXT);
    if (int rc = write_segment(OUT_TEXT, a_text)) return rc;
    if (!seek_to(st.input, std::int64_t(a_hlen) + a_text)) return fail(MSG_SEEK_DATA);
    if (int rc = write_segment(OUT_DATA, a_data)) return rc;

    // The sizes file is text: the host's own line ends.
    st.output = open_whole_output(outputs[OUT_SIZES], "w", "segsplit");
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
    for (whole_output& out : outputs) out = whole_output();
    int rc = run(argc, argv);
    // segsplit itself writes nothing to standard output; a failure there is still never kept
    // quiet.
    if (end_image_run(st.input, st.output)) rc = fail(MSG_WRITE_STDOUT);
    // Only a run that succeeded puts its outputs in place, all three after everything is
    // written; one whose name is taken in a way that opening it did not show cannot be.
    if (rc == 0 && !keep_outputs(outputs, OUTPUT_COUNT)) rc = fail(MSG_OPEN_OUTPUT);
    drop_outputs(outputs, OUTPUT_COUNT);
    return rc;
}
