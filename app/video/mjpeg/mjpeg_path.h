// The Motion JPEG path of DecodeVideoFrame (codec 8): decodes with
// CMjpegDecoder::Decode and always reports the decoder's stored size.
// Motion JPEG frames are independent: every one is a key frame.
#pragma once

#include "app/video/decode_dispatch.h"
#include "app/video/mjpeg/mjpeg_decoder.h"

class CMjpegDecodePath : public CVideoDecodePath {
public:
    explicit CMjpegDecodePath(CMjpegDecoder& decoder) : m_decoder(decoder) {}

    // Result (height << 16) | width, or 0; size is the size of the last
    // successful decode whatever happened to this frame.
    uint32_t DecodeFrame(const VIDEO_FRAME_REQUEST& request, PICTURE_SIZE& size) override;

    // The render path's choice: Yuy2 pictures, or Bgr24 for the fallback.
    void SetFallbackFormat(bool fallback)
    {
        m_decoder.SetOutputFormat(fallback ? CMjpegDecoder::FORMAT_BGR24 : CMjpegDecoder::FORMAT_YUY2);
    }

private:
    CMjpegDecoder& m_decoder;
};
