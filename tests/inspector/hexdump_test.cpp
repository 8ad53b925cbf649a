// The dump of long runs of raw bytes: whole lines taken from the input buffer in blocks, lines
// that run across the end of the buffer, and a run the file ends inside, each line as the
// line-by-line form gives it.
#include "kenx_fixture.h"

namespace {

using KenxHexdump = KenxTest;

// An executable whose segments are longer than the 64 KiB input buffer.  The text starts at a
// line boundary of the buffer; the data does not, so one of its lines runs across the end of
// the buffer.
TEST_F(KenxHexdump, LongSegmentsAcrossTheInputBuffer)
{
    const bytes text = pattern(70001, 3), data = pattern(70000, 7);
    exec_fields f;
    f.text = std::uint32_t(text.size());
    f.data = std::uint32_t(data.size());
    bytes b = exec_header_bytes(f);
    put_bytes(b, text);
    put_bytes(b, data);
    put("big", b);
    const std::string segments =
        "TEXTSEG\n" + dump_lines(text) + "DATASEG\n" + dump_lines(data);
    run_result whole = kenx({"big"});
    EXPECT_EQ(whole.status, 0);
    ASSERT_NE(whole.out.find("\nTEXTSEG\n"), std::string::npos);
    EXPECT_EQ(whole.out.substr(whole.out.find("\nTEXTSEG\n") + 1), segments);

    // Cut inside the data, past the second buffer: the lines of what is there, the last one
    // partial, and nothing after it.
    for (std::size_t keep : {std::size_t(66000), std::size_t(65531), std::size_t(16)}) {
        bytes cut = b;
        cut.resize(32 + text.size() + keep);
        put("cut", cut);
        run_result r = kenx({"cut"});
        const bytes present(data.begin(), data.begin() + long(keep));
        ASSERT_NE(r.out.find("\nTEXTSEG\n"), std::string::npos) << keep;
        EXPECT_EQ(r.out.substr(r.out.find("\nTEXTSEG\n") + 1),
                  "TEXTSEG\n" + dump_lines(text) + "DATASEG\n" + dump_lines(present))
            << keep;
    }
}

}  // namespace
