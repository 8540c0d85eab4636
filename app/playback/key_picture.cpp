// IsKeyPicture.
#include "app/playback/key_picture.h"

#include "app/clipfiles/codec_id.h"
#include "app/video/h264/h264_syntax.h"
#include "app/video/mpeg4/mpeg4_decoder.h"

bool IsKeyPicture(int codec, const uint8_t* data, size_t length)
{
    switch (codec) {
    case CODEC_FAMILY4:
    case CODEC_FAMILY5:
    case CODEC_H264: {
        // Start codes are found the same way with or without the family-4
        // length header in front.
        NAL_POSITION nal = FindNal(data, length, kNalSlices);
        if (!nal.found)
            nal = FindNal(data, length, kNalTypes1To8);
        return nal.found && (nal.type == 5 || nal.type == 7 || nal.type == 8);
    }
    case CODEC_FAMILY2:
        return CMpeg4Decoder::MultiStreamFrameType(data, length) == 0;
    case CODEC_MPEG4:
        return CMpeg4Decoder::IsIntraVop(data, length);
    case CODEC_MJPEG:
        return true;
    default:
        return false;
    }
}
