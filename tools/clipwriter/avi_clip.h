// MakeAviClip: a whole recorder AVI clip from the test pattern and tone:
// H.264 pictures (variant 1: family-2 MPEG-4 where the size allows) in the
// variant's framing, frame chunks of the chosen kind
// with check values, empty samples, and audio for the chosen handler.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/clipwriter/avi_writer.h"
#include "tools/clipwriter/test_pattern.h"

struct AVI_CLIP_OPTIONS {
    int variant = 3;
    int width = 352, height = 288;
    int fps = 25;
    int frames = 25;
    int gop = 25;
    int leadDeltas = 0;         // see CutLeadingGroup
    uint32_t kind = 2;          // chunk kind of every frame (0 to 4)
    uint32_t audio = 0;         // 0 none, AVI_AUDIO_QA, AVI_AUDIO_QB or AVI_AUDIO_PCM
    bool check = true;          // digests on key frames; CRCs on variant-3 delta frames
    bool ext1 = true;
    uint32_t checkBlockSize = 16;
    int ipCamera = -1;          // >= 0: "IPCH" with this number
    int emptyEvery = 0;         // > 0: every n-th frame (from n - 1) is an empty sample
    bool headersOnce = false;   // stream headers only in the clip's first key frame
    uint32_t startTime = 1767323045;
    uint8_t camera = 0, mode = 1;
    bool strayBytes = false;    // H.264 of variants 2 and 3: the length header, then bytes
                                // like an IDR slice after the access unit (variant 3: codec word 4)
    PictureSource source;       // what the pictures show (empty: the test pattern)
};

struct AVI_CLIP_RESULT {
    int videoFrames = 0;        // samples of the video stream, empty ones included
    int emptyFrames = 0;
    int keyFrames = 0;
    uint64_t audioBytes = 0;
    std::vector<uint64_t> videoOffsets;  // file offsets of the video chunks' data
    std::vector<uint32_t> videoSizes;    // bytes of each video chunk (0: empty sample)
    std::vector<std::vector<uint8_t>> pictures;  // each sample's coded picture as encoded
    std::string error;
};

bool MakeAviClip(const std::string& path, const AVI_CLIP_OPTIONS& options, AVI_CLIP_RESULT* result);

// Inverts byte offset of video frame chunk frame (0-based) in the file;
// false when the frame or the offset is not there.
bool FlipAviFrameByte(const std::string& path, const AVI_CLIP_RESULT& clip, size_t frame, uint32_t offset);
