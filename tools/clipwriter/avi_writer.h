// CAviWriter: writes the recorders' AVI clips for tests and the clip
// writer: header list, optional "EXT1" record, movi chunks and idx1; and
// BuildAviFrameChunk, one video frame chunk of any kind with its check value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/clipfiles/avi_frame.h"

struct AVI_WRITER_OPTIONS {
    int variant = 3;
    uint32_t videoHandler = 0;  // 0: the variant's code
    uint32_t scale = 1, rate = 25;
    uint32_t videoStart = 0;
    int64_t videoLength = -1;   // -1: the frames written
    int width = 352, height = 288;
    uint32_t audioHandler = 0;  // 0: no audio stream, else 'QA', 'QB' or 1 (PCM)
    uint32_t audioSampleSize = 1;
    uint32_t audioStart = 0;
    int64_t audioLength = -1;   // -1: blocks of the variant's audio addressing
    bool ext1 = false;
    uint32_t ext1Length = 24;   // the record's length word
    uint32_t checkBlockSize = 16;
    bool ipch = false;
    uint32_t ipCamera = 0;
    int extraStreams = 0;       // more (video) streams after the first two
    bool idx1 = true;           // false: no index, readers walk the movi list
};

class CAviWriter {
public:
    bool Create(const std::string& path, const AVI_WRITER_OPTIONS& options);
    void AddVideo(const std::vector<uint8_t>& chunk);
    void AddAudio(const uint8_t* data, size_t length);
    bool Finish();
    const std::string& Error() const { return m_error; }
    // File offsets of the video chunks' data, in frame order (after Finish).
    const std::vector<uint64_t>& VideoOffsets() const { return m_videoOffsets; }

private:
    struct Chunk {
        uint32_t id;
        std::vector<uint8_t> data;
    };
    std::string m_path, m_error;
    AVI_WRITER_OPTIONS m_opt;
    std::vector<Chunk> m_chunks;
    uint32_t m_videoFrames = 0;
    uint64_t m_audioBytes = 0;
    std::vector<uint64_t> m_videoOffsets;
};

struct AVI_FRAME_FIELDS {
    uint32_t kind = 2;
    uint32_t codec = 0;         // kinds 3 and 4
    int64_t codedLength = -1;   // kind 4: -1 the picture's length
    AVI_FRAME_INFO info;
    size_t trailing = 0;        // zero bytes after the picture (kind-4 cut)
};

// The chunk for a picture: header words, info block, the check value the
// flags ask for (digest of checkBlockSize bytes, zero-padded past 16, or a
// big-endian CRC-16), then the data. Variant 1 with a digest stores the
// 48/56-byte prefix and the picture with every 32-bit word byte-reversed.
std::vector<uint8_t> BuildAviFrameChunk(const AVI_FRAME_FIELDS& fields, int variant,
                                        uint32_t checkBlockSize, const std::vector<uint8_t>& picture);
