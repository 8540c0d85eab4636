// Export-frame preparation for codecs 2 and 7.
#include "app/video/mpeg4/mpeg4_prepare.h"

#include <algorithm>

#include "app/video/mpeg4/family2_payload.h"
#include "app/video/mpeg4/mpeg4_decoder.h"

PREPARED_FRAME PrepareMpeg4ExportFrame(int codec, const FRAME_HEADER& header, uint8_t* payload,
                                       size_t codedLength, size_t capacity)
{
    PREPARED_FRAME f;
    if (!payload)
        return f;
    codedLength = std::min(codedLength, capacity);
    if (codec == 2) {
        const size_t prefix = Family2PrefixSize(header.standard);
        const size_t span = std::min(prefix + codedLength, capacity);
        const FAMILY2_FRAME frame = PrepareFamily2Payload(payload, span, capacity, header.standard);
        f.data = frame.data;
        f.length = std::min(frame.length, codedLength);
        f.key = CMpeg4Decoder::MultiStreamFrameType(f.data, f.length) == 0;
    } else if (codec == 7) {
        f.data = payload;
        f.length = codedLength;
        f.hintWidth = static_cast<int>(std::min<uint32_t>(header.width, 0x7FFFFFFF));
        f.hintHeight = static_cast<int>(std::min<uint32_t>(header.height, 0x7FFFFFFF));
        f.key = CMpeg4Decoder::IsIntraVop(f.data, f.length);
    }
    return f;
}
