// The dispatch paths of the MPEG-4 decoder: codec 2 (the recorders'
// multi-stream form) and codec 7 ("MPEG4", plain streams), both on the
// playback thread's first CMpeg4Decoder. Register with RegisterPath(2, ...)
// and RegisterPath(7, ...).
#pragma once

#include "app/video/decode_dispatch.h"
#include "app/video/mpeg4/mpeg4_decoder.h"

class CMpeg4MultiStreamPath : public CVideoDecodePath {
public:
    // Allocates the 16-byte aligned work memory once.
    explicit CMpeg4MultiStreamPath(CMpeg4Decoder& first);
    ~CMpeg4MultiStreamPath() override;
    CMpeg4MultiStreamPath(const CMpeg4MultiStreamPath&) = delete;
    CMpeg4MultiStreamPath& operator=(const CMpeg4MultiStreamPath&) = delete;

    // Whatever the result, size is the decoder's composite size.
    uint32_t DecodeFrame(const VIDEO_FRAME_REQUEST& request, PICTURE_SIZE& size) override;

private:
    CMpeg4Decoder& m_decoder;
    uint8_t* m_work;
};

class CMpeg4PlainPath : public CVideoDecodePath {
public:
    explicit CMpeg4PlainPath(CMpeg4Decoder& first) : m_decoder(first) {}
    // Data without a VOP start code: result 0, size 0, decoder untouched.
    uint32_t DecodeFrame(const VIDEO_FRAME_REQUEST& request, PICTURE_SIZE& size) override;

private:
    CMpeg4Decoder& m_decoder;
};
