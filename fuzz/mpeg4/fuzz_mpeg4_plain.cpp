// libFuzzer target for CMpeg4Decoder::DecodePlain. Bytes 0-1 pick the output
// format and the size hints; an input whose byte 0 has bit 7 set is XOR-ed
// onto a valid intra frame with its VOL, otherwise the rest is the frame, or
// a frame pair (frame_pair.h) when byte 1 has bit 3 set.
// The output capacity is a D1 picture's: larger VOLs are refused up front
// (the same check as at full size), so no input costs a huge decode. The
// decoder restarts after every input, so each one decodes as it would alone.
#include <algorithm>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "app/video/mpeg4/mpeg4_decoder.h"
#include "fuzz/mpeg4/frame_pair.h"
#include "tools/clipwriter/mpeg4_encode.h"
#include "tools/clipwriter/test_pattern.h"

namespace {

constexpr size_t kCapacity = 720 * 576 * 3;

struct State {
    CMpeg4Decoder d;
    std::vector<uint8_t> out = std::vector<uint8_t>(kCapacity);
    std::vector<uint8_t> valid;
    std::vector<uint8_t> frame;  // valid, XOR-ed by the input and restored after
    State()
    {
        av_log_set_level(AV_LOG_QUIET);
        d.Create();
        CMpeg4StreamEncoder enc;
        MPEG4_ENCODE_OPTIONS o;
        o.width = 176;
        o.height = 144;
        PlanarPicture pic;
        DrawTestPicture(pic, 176, 144, 3, 25);
        if (enc.Open(o))
            enc.Encode(pic.data.data(), &valid, true);
        frame = valid;
    }
};

void Decode(State& s, const uint8_t* data, size_t size)
{
    s.d.SetOutputFormat(data[0] & 3);
    const int hintW = (data[1] & 1) ? 176 : (data[1] & 2) ? 352 : 0;
    const int hintH = (data[1] & 4) ? 144 : 0;
    uint32_t picture[2];
    if (data[0] & 0x80) {
        const size_t n = std::min(size - 2, s.frame.size());
        for (size_t i = 0; i < n; ++i)
            s.frame[i] ^= data[i + 2];
        s.d.DecodePlain(s.out.data(), picture, s.frame.data(), s.frame.size(), hintW, hintH, kCapacity);
        std::copy(s.valid.begin(), s.valid.begin() + static_cast<long>(n), s.frame.begin());
        return;
    }
    if (data[1] & 8) {
        const FRAME_PAIR pair = SplitFramePair(data + 2, size - 2);
        s.d.DecodePlain(s.out.data(), picture, pair.first, pair.firstLength, hintW, hintH, kCapacity);
        s.d.DecodePlain(s.out.data(), picture, pair.second, pair.secondLength, hintW, hintH, kCapacity);
        return;
    }
    s.d.DecodePlain(s.out.data(), picture, data + 2, size - 2, hintW, hintH, kCapacity);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static State s;
    if (size < 2)
        return 0;
    Decode(s, data, size);
    s.d.Restart();
    return 0;
}
