// DecodeVideoFrame: picks the decoder path for a frame's codec id and the
// output buffer by the window's fallback flag. Owned by the playback thread;
// the decoders plug in as CVideoDecodePath objects.
//
// How a decoder registers: implement CVideoDecodePath (one class per path,
// usually a thin adapter over the decoder object), then have the playback
// thread call RegisterPath(codecId, &path) once at start, e.g. the H.264 path
// for 4, 5 and 6, the MPEG-4 paths for 2 and 7, Motion JPEG for 8. The path
// reads request.codec when one object serves several ids. Pre-checks (an
// H.264 slice, an MPEG-4 VOP) and size rules live in the path: it may return
// 0 and still fill size. Paths are not owned and must outlive the dispatch.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "common/picture.h"

// Width then height of a decoded picture.
struct PICTURE_SIZE {
    uint32_t width = 0;
    uint32_t height = 0;
};

// One video frame as the dispatch hands it to a path.
struct VIDEO_FRAME_REQUEST {
    int codec = 0;                 // the frame's CodecId (app/clipfiles/codec_id.h)
    const uint8_t* data = nullptr; // coded picture
    size_t length = 0;
    uint8_t* out = nullptr;        // chosen output buffer
    size_t outCapacity = 0;        // bytes the path may write into out
    bool fallback = false;         // out is the fallback (Bgr24) buffer
    int hintWidth = 0;             // container's picture size, or 0
    int hintHeight = 0;
};

// One decoding path. DecodeFrame writes the picture into request.out in the
// decoder's own selected output format, fills size per the path's rules
// (it starts at 0, 0), leaves the status in the thread's last-error value and
// returns nonzero when a picture was written. Never throws.
class CVideoDecodePath {
public:
    virtual ~CVideoDecodePath() = default;
    virtual uint32_t DecodeFrame(const VIDEO_FRAME_REQUEST& request, PICTURE_SIZE& size) = 0;
};

class CVideoDecodeDispatch {
public:
    // renderFallback: the window's flag (1 = the drawing fallback is in use);
    // may be null, then the render buffer is always chosen. bufferSize is the
    // capacity of each of the two output buffers.
    explicit CVideoDecodeDispatch(const std::atomic<int>* renderFallback = nullptr,
                                  size_t bufferSize = PICTURE_BUFFER_SIZE);

    void SetRenderFallbackFlag(const std::atomic<int>* renderFallback);

    // Only the video ids 2, 4, 5, 6, 7, 8 take a path; null unregisters.
    // Returns false for any other id.
    bool RegisterPath(int codec, CVideoDecodePath* path);
    CVideoDecodePath* PathFor(int codec) const;

    static bool IsVideoCodec(int codec);

    // Decodes one frame into the fallback buffer when the flag is 1, else into
    // the render buffer. Unknown codec: result 0, size 0, no path called and
    // the last-error value left as it was. A video id without a path: result
    // 0, size 0, status DECODE_NO_DECODER. size may be null.
    uint32_t DecodeVideoFrame(uint8_t* fallbackBuffer, uint8_t* renderBuffer, const uint8_t* data,
                              size_t length, int codec, PICTURE_SIZE* size, int hintWidth,
                              int hintHeight);

private:
    static constexpr int kMaxCodec = 8;
    const std::atomic<int>* m_renderFallback;
    size_t m_bufferSize;
    CVideoDecodePath* m_paths[kMaxCodec + 1] = {};
};
