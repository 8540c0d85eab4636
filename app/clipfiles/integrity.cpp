// Export frame check.
#include "app/clipfiles/integrity.h"

#include <cstring>

#include "app/clipfiles/crc16.h"
#include "app/clipfiles/md5.h"

FrameCheck CheckExportFrame(const FRAME_HEADER& header, const uint8_t* payload,
                            uint32_t payloadLength, const uint8_t checkBlock[16],
                            uint16_t checkValue, int keyCheckBlockSize, int formatVersion)
{
    if (header.kind == FRAME_KEY && keyCheckBlockSize == 16) {
        uint8_t digest[16];
        ComputeMd5(payload, payloadLength, digest);
        return std::memcmp(digest, checkBlock, 16) == 0 ? FrameCheck::Pass : FrameCheck::Fail;
    }
    if (header.kind == FRAME_DELTA && formatVersion >= 2)
        return Crc16(0, payload, payloadLength) == checkValue ? FrameCheck::Pass : FrameCheck::Fail;
    return FrameCheck::Unchecked;
}
