// AVI frame chunks: locating the parts, the frame check and the variant-1
// word reversal.
#include "app/clipfiles/avi_frame.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "app/clipfiles/crc16.h"
#include "app/clipfiles/md5.h"

namespace {

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Variant-1 pictures start with a prefix the decoder does not take.
constexpr size_t kPrefixNtsc = 48, kPrefixPal = 56;

}  // namespace

bool ParseAviFrameChunk(const uint8_t* chunk, size_t size, int variant, uint32_t checkBlockSize,
                        AVI_FRAME_CHUNK* out)
{
    AVI_FRAME_CHUNK c;
    *out = c;
    if (size <= 4)
        return false;
    c.kind = Le32(chunk);
    size_t pos = 4;
    if (c.kind == 0 || c.kind == 1) {
        c.dataOffset = c.pictureOffset = pos;
        c.pictureLength = size - pos;
        *out = c;
        return true;
    }
    if (c.kind > 4)
        return false;
    auto take = [&](size_t n) {
        if (n > size - pos)
            return false;
        pos += n;
        return true;
    };
    if (c.kind >= 3) {
        if (!take(4))
            return false;
        c.codec = Le32(chunk + pos - 4);
    }
    if (c.kind == 4) {
        if (!take(4))
            return false;
        c.codedLength = Le32(chunk + pos - 4);
    }
    if (!take(8))
        return false;
    const uint8_t* info = chunk + pos - 8;
    c.hasInfo = true;
    c.info.time = Le32(info);
    c.info.camera = info[4];
    c.info.mode = info[5];
    c.info.unused = info[6];
    c.info.flags = info[7];

    const bool digest = (c.info.flags & AVI_INFO_DIGEST) != 0;
    if (digest && (variant == 1 || variant == 3)) {
        c.check = AviCheck::Md5, c.checkSize = checkBlockSize;
    } else if (digest && variant == 2) {
        c.check = AviCheck::Md5, c.checkSize = 16;
    } else if (variant == 3 && (c.info.flags & AVI_INFO_CRC)) {
        c.check = AviCheck::Crc16, c.checkSize = 2;
    }
    c.checkOffset = pos;
    if (!take(c.checkSize))
        return false;
    c.dataOffset = pos;
    if (variant == 1 && digest) {
        c.reverseWords = true;
        if (!take((c.info.flags & AVI_INFO_PAL) ? kPrefixPal : kPrefixNtsc))
            return false;
    }
    c.pictureOffset = pos;
    c.pictureLength = size - pos;
    if (variant == 3 && c.kind == 4 && c.codedLength > 0 && c.codedLength < c.pictureLength)
        c.pictureLength = c.codedLength;
    c.chunkSize = size;
    *out = c;
    return true;
}

FrameCheck CheckAviFrame(const uint8_t* chunk, const AVI_FRAME_CHUNK& c)
{
    const uint8_t* data = chunk + c.dataOffset;
    const size_t length = c.chunkSize - c.dataOffset;
    if (c.check == AviCheck::Md5) {
        uint8_t digest[16];
        ComputeMd5(data, length, digest);
        const size_t compared = std::min<size_t>(c.checkSize, 16);
        return std::memcmp(digest, chunk + c.checkOffset, compared) == 0 ? FrameCheck::Pass
                                                                         : FrameCheck::Fail;
    }
    if (c.check == AviCheck::Crc16) {
        const uint16_t stored = uint16_t(chunk[c.checkOffset] << 8 | chunk[c.checkOffset + 1]);
        return Crc16(0, data, length) == stored ? FrameCheck::Pass : FrameCheck::Fail;
    }
    return FrameCheck::Unchecked;
}

void PrepareAviPicture(uint8_t* chunk, const AVI_FRAME_CHUNK& c)
{
    if (!c.reverseWords)
        return;
    uint8_t* p = chunk + c.dataOffset;
    const size_t length = c.chunkSize - c.dataOffset;
    for (size_t i = 0; i + 4 <= length; i += 4) {
        std::swap(p[i], p[i + 3]);
        std::swap(p[i + 1], p[i + 2]);
    }
}

AviFramePrep PrepareAviFrame(uint8_t* chunk, size_t size, int variant, uint32_t checkBlockSize,
                             bool check, AVI_PREPARED_FRAME* out)
{
    *out = AVI_PREPARED_FRAME{};
    if (!ParseAviFrameChunk(chunk, size, variant, checkBlockSize, &out->parsed))
        return AviFramePrep::NoPicture;
    if (check && CheckAviFrame(chunk, out->parsed) == FrameCheck::Fail)
        return AviFramePrep::CheckFailed;
    PrepareAviPicture(chunk, out->parsed);
    out->picture = chunk + out->parsed.pictureOffset;
    out->length = out->parsed.pictureLength;
    out->codec = AviPictureCodec(out->parsed, variant);
    return AviFramePrep::Ready;
}

int AviFamily(int variant) { return variant == 1 ? 2 : variant == 2 ? 4 : 5; }

int AviPictureCodec(const AVI_FRAME_CHUNK& c, int variant)
{
    const int family = AviFamily(variant);
    return c.codec > 0 && c.codec <= 0x7FFFFFFFu && family == 5 ? int(c.codec) : family;
}
