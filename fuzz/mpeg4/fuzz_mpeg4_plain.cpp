// libFuzzer target for CMpeg4Decoder::DecodePlain. Bytes 0-1 pick the output
// format and the size hints; an input whose byte 0 has bit 7 set is XOR-ed
// onto a valid intra frame with its VOL, otherwise the rest is the frame.
#include <vector>

#include "app/video/mpeg4/mpeg4_decoder.h"
#include "tools/clipwriter/mpeg4_encode.h"

namespace {

struct State {
    CMpeg4Decoder d;
    std::vector<uint8_t> out = std::vector<uint8_t>(PICTURE_BUFFER_SIZE);
    std::vector<uint8_t> valid;
    State()
    {
        d.Create();
        CMpeg4StreamEncoder enc;
        MPEG4_ENCODE_OPTIONS o;
        o.width = 176;
        o.height = 144;
        std::vector<uint8_t> pic(176 * 144 * 3 / 2);
        for (size_t i = 0; i < pic.size(); ++i)
            pic[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
        if (enc.Open(o))
            enc.Encode(pic.data(), &valid, true);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static State s;
    if (size < 2)
        return 0;
    s.d.SetOutputFormat(data[0] & 3);
    const int hintW = (data[1] & 1) ? 176 : (data[1] & 2) ? 352 : 0;
    const int hintH = (data[1] & 4) ? 144 : 0;
    uint32_t picture[2];
    if (data[0] & 0x80) {
        std::vector<uint8_t> frame = s.valid;
        for (size_t i = 2; i < size && i - 2 < frame.size(); ++i)
            frame[i - 2] ^= data[i];
        s.d.DecodePlain(s.out.data(), picture, frame.data(), frame.size(), hintW, hintH);
        return 0;
    }
    s.d.DecodePlain(s.out.data(), picture, data + 2, size - 2, hintW, hintH);
    return 0;
}
