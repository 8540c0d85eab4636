// MakeExportClip: a whole export clip from the test pattern and tone,
// encoded as the clip's model expects, plus helpers to damage a clip.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/clipwriter/export_writer.h"
#include "tools/clipwriter/h264_encoder.h"
#include "tools/clipwriter/test_pattern.h"

struct CLIP_OPTIONS {
    EXPORT_FILE_OPTIONS file;
    int width = 704;
    int height = 576;
    int fps = 0;          // 0: 25 for PAL heights (288, 576), else 30
    int frames = 50;
    int gop = 25;         // frames between key frames
    int leadDeltas = 0;   // 1..gop-1: the clip begins with this many delta frames of a cut group
    bool audio = true;
    bool named = false;   // 64-byte models: name the codecs ("H264", "G726")
    bool mpeg4 = false;   // with named: "MPEG4" video frames instead of "H264"
    int mjpeg = 0;        // 420 or 422: "MJPEG" frames instead of H.264 (64-byte models)
    bool headersOnce = false;  // stream headers only in the clip's first key frame
    uint32_t startTime = 1767323045;  // 2026-01-02 03:04:05 UTC
    uint32_t camera = 0;
    uint32_t mode = 1;
    PictureSource source;  // what the pictures show (empty: the test pattern)
};

struct CLIP_RESULT {
    std::vector<WRITTEN_RECORD> records;  // in file order; record i has index i + 1
    int videoFrames = 0;
    int keyFrames = 0;
    int audioRecords = 0;
    std::string error;
};

// Video by family: H.264 with the 8-byte length header (family 4), plain
// Annex B (family 5, and "H264"-named frames), MPEG-4 multi-stream frames
// (family 2 at 352x240/288, 704x240/288 and 704x480/576; other sizes carry
// H.264 stand-ins) and plain MPEG-4 ("MPEG4"-named frames with mpeg4). Audio:
// IMA ADPCM 16-byte blocks (family 4), G.726 32 kbit/s low nibble first
// (family 5), MSB-first G.726 named "G726", 8-bit ADPCM (family 2 with
// multi-stream video; family 2 clips with H.264 stand-ins have no audio).
bool MakeExportClip(const std::string& path, const CLIP_OPTIONS& options, CLIP_RESULT* result);

// A clip cut in the middle of a group: frames are encoded from a key frame,
// FramesToEncode of them, and CutLeadingGroup drops the first
// gop - leadDeltas, so that the stream begins with leadDeltas delta frames
// whose key frame is gone. False with error set when leadDeltas is not in
// 1..gop-1 or the frames do not have that shape. leadDeltas 0 changes nothing.
int FramesToEncode(int frames, int gop, int leadDeltas);
bool CutLeadingGroup(std::vector<EncodedFrame>& frames, int gop, int leadDeltas, std::string* error);

// Wraps an Annex B frame in the 8-byte length header: the first word holds
// L << 2 (L = 8 + data, padded with zero bytes to a multiple of 4).
std::vector<uint8_t> AddLengthHeader(const std::vector<uint8_t>& annexB);

// Inverts one payload byte of a record (offset within its payload).
bool FlipPayloadByte(const std::string& path, const WRITTEN_RECORD& record, uint32_t offset);
bool TruncateFile(const std::string& path, uint64_t size);

// Sets a record's time stamp to value as its model stores it: the
// microseconds of a clock stamp (family 5), else the tick count.
bool SetRecordStamp(const std::string& path, const std::string& model, const WRITTEN_RECORD& record, uint32_t value);
