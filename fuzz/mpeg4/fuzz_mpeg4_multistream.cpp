// libFuzzer target for CMpeg4Decoder::DecodeMultiStream. An input starting
// with 0xFF is XOR-ed onto one of two valid four-stream frames (byte 1: which
// and the output format), so that mutations reach the sub-stream decoders;
// 0xFE starts a frame pair (frame_pair.h); any other input is one frame. The
// valid frames show the clip writer's smooth pattern, so they stay small.
// Every input starts from new sub-stream decoders (Restart after each), so
// it decodes alone as it does in a run; deblocking runs in line, on the one
// core a fuzzer has.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "app/video/mpeg4/mpeg4_decoder.h"
#include "fuzz/mpeg4/frame_pair.h"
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
        av_log_set_level(AV_LOG_QUIET);
        for (CMpeg4Decoder& dec : d) {
            dec.Create();
            dec.SetParallelDecode(false);
        }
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

void Decode(State& s, const uint8_t* data, size_t size)
{
    if (size >= 2 && data[0] == 0xFF) {
        s.d[0].SetOutputFormat(data[1] >> 1 & 3);
        // The second frame is predicted: the first one goes before it.
        if (data[1] & 1)
            s.d[0].DecodeMultiStream(s.out.data(), s.valid[0].data(), s.valid[0].size(), s.work, true);
        std::vector<uint8_t>& frame = s.frame[data[1] & 1];
        const size_t n = std::min(size - 2, frame.size());
        for (size_t i = 0; i < n; ++i)
            frame[i] ^= data[i + 2];
        s.d[0].DecodeMultiStream(s.out.data(), frame.data(), frame.size(), s.work, true);
        const std::vector<uint8_t>& valid = s.valid[data[1] & 1];
        std::copy(valid.begin(), valid.begin() + static_cast<long>(n), frame.begin());
        return;
    }
    s.d[0].SetOutputFormat(static_cast<int>(size % 3));
    if (size >= 1 && data[0] == 0xFE) {
        const FRAME_PAIR pair = SplitFramePair(data + 1, size - 1);
        s.d[0].DecodeMultiStream(s.out.data(), pair.first, pair.firstLength, s.work, true);
        s.d[0].DecodeMultiStream(s.out.data(), pair.second, pair.secondLength, s.work, true);
        return;
    }
    s.d[0].DecodeMultiStream(s.out.data(), data, size, s.work, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static State s;
    Decode(s, data, size);
    for (CMpeg4Decoder& dec : s.d)
        dec.Restart();
    return 0;
}
