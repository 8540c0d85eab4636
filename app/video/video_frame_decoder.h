// CVideoFrameDecoder: the playback thread's video decoders behind one face,
// as the playback steps use them: prepare a frame of a codec (and tell
// whether it is a key frame), decode it, switch output formats, resync.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/clipfiles/frame_header.h"
#include "app/video/decode_dispatch.h"
#include "common/stream_headers.h"

struct PREPARED_FRAME {
    const uint8_t* data = nullptr;  // inside the payload given to Prepare
    size_t length = 0;
    int hintWidth = 0;
    int hintHeight = 0;
    bool key = false;  // the codec's key-frame test passed
};

class CVideoFrameDecoder {
public:
    virtual ~CVideoFrameDecoder() = default;

    // Prepares an export frame of the codec for decoding, in place: family-2
    // word reversal and prefix skip, the H.264 stuffing switch, the MPEG-4
    // size hints. Any codec without a decoder is never a key frame.
    virtual PREPARED_FRAME PrepareExportFrame(int codec, const FRAME_HEADER& header,
                                              uint8_t* payload, size_t length) = 0;

    virtual uint32_t DecodeVideoFrame(uint8_t* fallbackBuffer, uint8_t* renderBuffer,
                                      const uint8_t* data, size_t length, int codec,
                                      PICTURE_SIZE* size, int hintWidth, int hintHeight) = 0;

    // The render path switched: Yuy2 pictures (false) or Bgr24 (true).
    virtual void SetFallbackFormats(bool fallback) = 0;

    // The first MPEG-4 decoder waits for a key frame (reset, close).
    virtual void Resync(int mode) = 0;

    // The stream headers the decoders were handed (the last VOL of each
    // sub-stream, the last SPS/PPS of each id), and those to hand to a
    // decoder that starts at a key frame lacking its own: Set replaces them
    // (an empty record clears them, as for a new clip).
    virtual void GetStreamHeaders(STREAM_HEADERS& into) const { into = STREAM_HEADERS{}; }
    virtual void SetStreamHeaders(const STREAM_HEADERS&) {}
};
