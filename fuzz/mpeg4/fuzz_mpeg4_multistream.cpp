// libFuzzer target for CMpeg4Decoder::DecodeMultiStream. An input starting
// with 0xFF is XOR-ed onto a valid four-stream frame, so that mutations
// reach the sub-stream decoders; any other input is taken as a frame. The
// valid frames show the clip writer's smooth pattern, so they stay small.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/video/mpeg4/mpeg4_decoder.h"
#include "tools/clipwriter/mpeg4_multistream.h"
#include "tools/clipwriter/test_pattern.h"

namespace {

struct State {
    CMpeg4Decoder d[4];
    std::vector<uint8_t> out = std::vector<uint8_t>(PICTURE_BUFFER_SIZE);
    uint8_t* work = static_cast<uint8_t*>(std::aligned_alloc(16, MPEG4_WORK_BUFFER_SIZE));
    std::vector<uint8_t> valid[2];
    std::vector<uint8_t> frame[2];  // valid, XOR-ed by the input and restored after
    State()
    {
        for (CMpeg4Decoder& dec : d)
            dec.Create();
        d[0].LinkSubStreams(&d[1], &d[2], &d[3]);
        CMultiStreamEncoder enc;
        PlanarPicture pic;
        if (enc.Open(0, 4, 2, 8)) {
            for (int i = 0; i < 2; ++i) {
                DrawTestPicture(pic, 704, 480, i, 30);
                enc.EncodeFrame(pic.data.data(), &valid[i]);
                frame[i] = valid[i];
            }
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static State s;
    if (size >= 2 && data[0] == 0xFF) {
        std::vector<uint8_t>& frame = s.frame[data[1] & 1];
        const size_t n = std::min(size - 2, frame.size());
        for (size_t i = 0; i < n; ++i)
            frame[i] ^= data[i + 2];
        s.d[0].SetOutputFormat(data[1] >> 1 & 3);
        s.d[0].DecodeMultiStream(s.out.data(), frame.data(), frame.size(), s.work, true);
        const std::vector<uint8_t>& valid = s.valid[data[1] & 1];
        std::copy(valid.begin(), valid.begin() + static_cast<long>(n), frame.begin());
        return 0;
    }
    s.d[0].DecodeMultiStream(s.out.data(), data, size, s.work, true);
    return 0;
}
