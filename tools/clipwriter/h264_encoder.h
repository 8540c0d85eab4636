// H.264 elementary-stream frames from libavcodec's libx264 encoder: one
// Annex B access unit per input picture, parameter sets before every IDR.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tools/clipwriter/test_pattern.h"

struct EncodedFrame {
    std::vector<uint8_t> data;
    bool key = false;
};

class H264Encoder {
public:
    H264Encoder();
    ~H264Encoder();
    H264Encoder(const H264Encoder&) = delete;
    H264Encoder& operator=(const H264Encoder&) = delete;

    // gop: frames between IDR pictures. Returns false when libx264 is missing.
    bool Open(int width, int height, int fps, int gop);
    // Encodes one picture; appends the frames that come out (none, one or
    // more: the encoder may hold pictures back until Flush).
    bool Encode(const PlanarPicture& pic, std::vector<EncodedFrame>& out);
    bool Flush(std::vector<EncodedFrame>& out);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

// Removes the SPS and PPS units from every frame after the first that
// carries them, as recorders that send them once do.
void KeepParameterSetsInFirstFrameOnly(std::vector<EncodedFrame>& frames);

// Bytes some recorders leave after the access unit of a record with the
// length header: they begin like an IDR slice.
std::vector<uint8_t> StrayIdrLikeBytes();
