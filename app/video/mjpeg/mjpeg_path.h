// The Motion JPEG path of DecodeVideoFrame (codec 8): decodes with
// CMjpegDecoder::Decode and always reports the decoder's stored size.
#pragma once

#include "app/video/decode_dispatch.h"
#include "app/video/mjpeg/mjpeg_decoder.h"

class CMjpegDecodePath : public CVideoDecodePath {
public:
    explicit CMjpegDecodePath(CMjpegDecoder& decoder) : m_decoder(decoder) {}

    // Result (height << 16) | width, or 0; size is the size of the last
    // successful decode whatever happened to this frame.
    uint32_t DecodeFrame(const VIDEO_FRAME_REQUEST& request, PICTURE_SIZE& size) override;

private:
    CMjpegDecoder& m_decoder;
};
