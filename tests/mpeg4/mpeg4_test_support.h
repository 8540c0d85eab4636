// Test support for the MPEG-4 tests: synthetic pictures and a reference
// decoder that runs libavcodec's mpeg4 decoder directly.
#pragma once

#include <cstdint>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "tests/support/ref_picture.h"

// A planar 4:2:0 picture (packed rows) with gradients, texture and a square
// that moves with index, so that predicted pictures carry motion.
std::vector<uint8_t> MakePicture(int width, int height, int index);

class RefDecoder {
public:
    RefDecoder();
    ~RefDecoder();
    RefDecoder(const RefDecoder&) = delete;
    RefDecoder& operator=(const RefDecoder&) = delete;
    // Sends one packet; true with a picture in *out.
    bool Decode(const std::vector<uint8_t>& packet, RefPicture* out);

private:
    AVCodecContext* m_ctx = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
};

#include "app/video/mpeg4/mpeg4_decoder.h"

// The playback thread's four MPEG-4 decoders, created and linked.
struct Mpeg4DecoderSet {
    CMpeg4Decoder d[4];
    std::vector<uint8_t> out;
    uint8_t* work = nullptr;
    Mpeg4DecoderSet();
    ~Mpeg4DecoderSet();
    CMpeg4Decoder& first() { return d[0]; }
};

// libavcodec's own decode of one sub-stream: the VOL template, then the VOPs.
class RefSubStream {
public:
    explicit RefSubStream(int h);
    RefPicture Decode(const std::vector<uint8_t>& vop);

private:
    RefDecoder m_ref;
    std::vector<uint8_t> m_vol;
    bool m_first = true;
};

// Band composition of 352 x h sub-pictures as the decoder does it, with the
// shared kernels: one sub-picture as it is; two into a 704-wide picture; four
// into the two fields of a 704 x 2h picture, median-de-interlaced.
std::vector<uint8_t> Compose(const std::vector<const RefPicture*>& subs, int h);

// An intra VOP of a 352 x 288 sub-stream behind a VOL template announcing
// volWidth x volHeight: with 352 x 288 a frame that decodes, with a bigger
// size one that libavcodec would decode and conceal at that size.
std::vector<uint8_t> IntraVopWithVol(int volWidth, int volHeight);
