// Test pictures and JPEGs made at run time: libavcodec's mjpeg encoder and
// libjpeg-turbo make the frames, libavcodec's own decode is the reference,
// and a small marker walk turns a JPEG into RTP/JPEG scan data.
#pragma once

#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;

// A decoded picture copied out of libavcodec: three planes, rows packed.
struct PLANES_COPY {
    int width = 0;
    int height = 0;
    int chromaWidth = 0;
    int chromaHeight = 0;
    int pixFmt = -1;
    Bytes y, u, v;
};

enum class Sampling { S420, S422 };

// A smooth, busy test picture in planar YUV with the given sampling.
PLANES_COPY MakePattern(int width, int height, Sampling sampling, int seed);

// libavcodec "mjpeg" encoder with the Annex K Huffman tables, qscale q.
Bytes EncodeAvJpeg(const PLANES_COPY& picture, Sampling sampling, int q = 4);

// libjpeg-turbo 4:2:0 at the given quality; restartMcus > 0 adds restart
// markers every so many MCUs.
Bytes EncodeTurboJpeg(const PLANES_COPY& picture, int quality, int restartMcus = 0);

// A greyscale JPEG (one component), from libjpeg-turbo.
Bytes EncodeGrayJpeg(int width, int height);

// Reference decode with a fresh libavcodec "mjpeg" decoder. pixFmt -1 on failure.
PLANES_COPY DecodeAvJpeg(const Bytes& jpeg);

// The pieces of a baseline JPEG an RTP sender keeps.
struct JPEG_PARTS {
    std::vector<Bytes> tables;  // DQT tables by id, 64 bytes each (zigzag)
    Bytes scan;                 // entropy-coded data between SOS and EOI
    int width = 0;
    int height = 0;
    int restartInterval = 0;
};
JPEG_PARTS SplitJpeg(const Bytes& jpeg);

// RTP/JPEG payload: 8-byte header (12 with restartInterval), in-band table
// header for q >= 128 made of the given tables (8-bit when precision 0,
// 16-bit big-endian entries otherwise), then the scan.
Bytes MakeRtpPayload(const JPEG_PARTS& parts, int q, int restartInterval = 0, int precision = 0);
