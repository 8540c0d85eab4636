// CPpsRepeatFilter: which PPS units a frame loses, frame after frame. The
// decode through it is checked against libavcodec by the decoder tests.
#include "libs/hexavo/pps_repeat_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Annex B frame from unit names: S/s two SPS, P/p two PPS, I an IDR slice,
// E an SEI.
Bytes Frame(const std::string& units)
{
    Bytes out;
    for (char c : units) {
        out.insert(out.end(), {0, 0, 1});
        switch (c) {
        case 'S': out.insert(out.end(), {0x67, 0x42, 0x00, 0x1E}); break;
        case 's': out.insert(out.end(), {0x67, 0x42, 0x00, 0x1F}); break;
        case 'P': out.insert(out.end(), {0x68, 0xCE, 0x3C, 0x80}); break;
        case 'p': out.insert(out.end(), {0x68, 0xCE, 0x38, 0x80}); break;
        case 'I': out.insert(out.end(), {0x65, 0x88, 0x84, 0x00, 0x33}); break;
        case 'E': out.insert(out.end(), {0x06, 0x05, 0x01, 0x00, 0x80}); break;
        }
    }
    return out;
}

TEST(PpsRepeatFilter, DropsOnlyRepeatsInFrontOfTheFirstSlice)
{
    struct Step {
        const char* in;
        const char* sent;
    };
    // One filter across all steps, in order.
    const Step steps[] = {
        {"SPI", "SPI"},    // the first PPS goes
        {"SPI", "SI"},     // the same SPS and PPS: the PPS is dropped
        {"EPI", "EI"},
        {"sPI", "sPI"},    // another SPS: its PPS parse may differ
        {"sPI", "sI"},
        {"pI", "pI"},      // another PPS
        {"PI", "PI"},      // not the last one sent
        {"IP", "IP"},      // after the slice
        {"IPI", "IPI"},    // between slices
        {"P", "P"},        // no slice
        {"SPI", "SPI"},    // the SPS changed back
        {"PEPI", "EI"},    // every repeat in front of the slice
    };
    CPpsRepeatFilter filter;
    for (const Step& s : steps) {
        const Bytes in = Frame(s.in);
        Bytes out;
        const size_t n = filter.Filter(in.data(), in.size(), 8, out);
        ASSERT_GE(out.size(), n + 8) << s.in;
        EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(n)), Frame(s.sent)) << s.in;
        EXPECT_EQ(Bytes(out.begin() + static_cast<long>(n), out.begin() + static_cast<long>(n) + 8), Bytes(8, 0))
            << s.in;
    }
    // After Forget the next PPS goes again.
    filter.Forget();
    const Bytes in = Frame("SPI");
    Bytes out;
    EXPECT_EQ(filter.Filter(in.data(), in.size(), 0, out), in.size());
}

}  // namespace
