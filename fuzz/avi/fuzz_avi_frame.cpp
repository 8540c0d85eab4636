// libFuzzer target for the AVI video frame chunk, fed directly: the chunk's
// parts located (kind and length words, information block, check value,
// variant-1 prefix, kind-4 cut that leaves stray bytes behind), checked and
// prepared as the AVI step does, and a family-4 picture's length header
// stripped as the H.264 decoder does. Byte 0 of the input: variant
// (1 + value % 3), bit 2 check, bits 3-4 the check block size (16 << n);
// the rest is the chunk.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/clipfiles/avi_frame.h"
#include "app/video/h264/h264_syntax.h"

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int variant = 1 + data[0] % 3;
    const bool check = data[0] & 4;
    const uint32_t block = 16u << (data[0] >> 3 & 3);
    // An exact-size copy, so a read past the chunk is caught.
    std::vector<uint8_t> chunk(data + 1, data + size);
    AVI_FRAME_CHUNK parsed;
    if (ParseAviFrameChunk(chunk.data(), chunk.size(), variant, block, &parsed)) {
        Check(parsed.pictureOffset + parsed.pictureLength <= chunk.size());
        Check(parsed.dataOffset <= chunk.size() && parsed.checkOffset + parsed.checkSize <= chunk.size());
    }
    AVI_PREPARED_FRAME p;
    if (PrepareAviFrame(chunk.data(), chunk.size(), variant, block, check, &p) != AviFramePrep::Ready)
        return 0;
    Check(p.picture >= chunk.data() && p.picture + p.length <= chunk.data() + chunk.size());
    if (p.codec == 4) {
        const uint8_t* nal = p.picture;
        size_t length = p.length;
        if (StripLengthHeader(nal, length))
            Check(nal == p.picture + 8 && length + 8 <= p.length);
    }
    return 0;
}
