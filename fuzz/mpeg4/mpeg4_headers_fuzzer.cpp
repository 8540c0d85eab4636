// libFuzzer target for the MPEG-4 header reads of the decoder, without
// libavcodec: start-code searches, the VOP coding type, the VOL size and
// the span of stream headers kept around a VOL. The input is one plain
// frame. Also checked: a VOL template reads back as the size it was built
// for (the size from the input's first four bytes).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/video/mpeg4/mpeg4_bitstream.h"
#include "app/video/mpeg4/mpeg4_decoder.h"
#include "app/video/mpeg4/mpeg4_decoders.h"

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    // An exact-size copy, so a read past the frame is caught.
    const std::vector<uint8_t> frame(input, input + size);
    const uint8_t* data = frame.data();

    const long vop = FindLastVop(data, size);
    const long vol = FindLastVol(data, size);
    Check(vop < 0 || (static_cast<size_t>(vop) + 4 <= size && data[vop + 3] == 0xB6));
    Check(vol < 0 || (static_cast<size_t>(vol) + 4 <= size && data[vol + 3] >= 0x20 && data[vol + 3] <= 0x2F));
    const int type = LastVopCodingType(data, size);
    Check(type >= -1 && type <= 3);
    Check(CMpeg4Decoder::IsIntraVop(data, size) == (type == 0));
    Check(CMpeg4Decoder::HasVop(data, size) == (vop >= 0));
    Check(CMpeg4Decoder::MultiStreamFrameType(data, size) >= -1);
    if (vol >= 0) {
        int width = -1, height = -1;
        if (ParseVolSize(data + vol, size - static_cast<size_t>(vol), &width, &height))
            Check(width >= 0 && width < 8192 && height >= 0 && height < 8192);
        size_t start = 0, end = 0;
        if (FindVolHeaders(data, size, MPEG4_MAX_VOL_COPY, &start, &end))
            Check(start <= static_cast<size_t>(vol) && static_cast<size_t>(vol) < end && end <= size &&
                  end - start <= MPEG4_MAX_VOL_COPY);
    }
    STREAM_HEADERS headers;
    CMpeg4Decoders::NoteStreamHeaders(7, data, size, headers);
    Check(headers.vol.size() <= 1 && (headers.vol.empty() || headers.vol[0].size() <= MPEG4_MAX_VOL_COPY));

    if (size >= 4) {
        const int w = (data[0] << 8 | data[1]) & 0x1FFF, h = (data[2] << 8 | data[3]) & 0x1FFF;
        uint8_t vt[VOL_TEMPLATE_SIZE];
        BuildVolTemplate(vt, w, h);
        int rw = 0, rh = 0;
        Check(FindLastVol(vt, VOL_TEMPLATE_SIZE) == 4);
        Check(ParseVolSize(vt + 4, VOL_TEMPLATE_SIZE - 4, &rw, &rh) && rw == w && rh == h);
    }
    return 0;
}
