// CH264DecodePath: the dispatch's path for codec ids 4 (length header), 5
// and 6 (plain Annex B) over one CH264Decoder.
#pragma once

#include "app/video/decode_dispatch.h"
#include "app/video/h264/h264_decoder.h"

class CH264DecodePath : public CVideoDecodePath {
public:
    explicit CH264DecodePath(CH264Decoder& decoder) : m_decoder(decoder) {}

    // Sets the stuffing the codec asks for, skips codec 5/6 frames without a
    // slice (result 0, size 0, decoder untouched), else decodes stream 1
    // with the frame-number check on.
    uint32_t DecodeFrame(const VIDEO_FRAME_REQUEST& request, PICTURE_SIZE& size) override;

    // Registers this path for 4, 5 and 6.
    void RegisterWith(CVideoDecodeDispatch& dispatch);

private:
    CH264Decoder& m_decoder;
};
