// libFuzzer target for CMpeg4Decoder::DecodeMultiStream. An input starting
// with 0xFF is XOR-ed onto a valid four-stream frame, so that mutations
// reach the sub-stream decoders; any other input is taken as a frame.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/video/mpeg4/mpeg4_decoder.h"
#include "tools/clipwriter/mpeg4_multistream.h"

namespace {

struct State {
    CMpeg4Decoder d[4];
    std::vector<uint8_t> out = std::vector<uint8_t>(PICTURE_BUFFER_SIZE);
    uint8_t* work = static_cast<uint8_t*>(std::aligned_alloc(16, MPEG4_WORK_BUFFER_SIZE));
    std::vector<uint8_t> valid[2];
    State()
    {
        for (CMpeg4Decoder& dec : d)
            dec.Create();
        d[0].LinkSubStreams(&d[1], &d[2], &d[3]);
        CMultiStreamEncoder enc;
        std::vector<uint8_t> pic(704 * 480 * 3 / 2);
        for (size_t i = 0; i < pic.size(); ++i)
            pic[i] = static_cast<uint8_t>(i * 13 + (i >> 9));
        if (enc.Open(0, 4, 2, 8)) {
            enc.EncodeFrame(pic.data(), &valid[0]);
            enc.EncodeFrame(pic.data(), &valid[1]);
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static State s;
    if (size >= 2 && data[0] == 0xFF) {
        std::vector<uint8_t> frame = s.valid[data[1] & 1];
        for (size_t i = 2; i < size && i - 2 < frame.size(); ++i)
            frame[i - 2] ^= data[i];
        s.d[0].SetOutputFormat(data[1] >> 1 & 3);
        s.d[0].DecodeMultiStream(s.out.data(), frame.data(), frame.size(), s.work, true);
        return 0;
    }
    s.d[0].DecodeMultiStream(s.out.data(), data, size, s.work, true);
    return 0;
}
