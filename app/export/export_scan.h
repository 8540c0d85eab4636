// The export's first walk: what it learns of each video frame of an export
// or AVI clip (stamp, recording time, key frame, coding, picture size) and
// of the clip (sound rate, H.264 parameter sets, the first frame's facts).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/clipfiles/avi_frame.h"
#include "app/clipfiles/frame_header.h"

struct EXPORT_FRAME_ROW {
    int64_t ms = 0;         // stamp on one clock for the clip (repaired later)
    uint32_t time = 0;      // recording time, seconds UTC (0: not known)
    uint32_t record = 0;    // export clips: record index (places the sound)
    bool key = false;       // decoding may start here
    bool picture = false;   // there is a coded picture
    int codec = 0;
    int width = 0, height = 0;  // H.264: of the SPS in force; else of the header (0: not known)
};

struct EXPORT_SCAN {
    bool avi = false;
    int aviVariant = 0;
    uint32_t aviCheckBlockSize = 16;
    int ipCamera = 0;
    std::vector<EXPORT_FRAME_ROW> frames;
    int intervalMs = 40;    // the nominal frame interval
    int width = 0, height = 0;  // the stream's picture size
    int audioRate = 0;      // 0: no sound the export can carry
    std::vector<std::pair<int64_t, std::vector<uint8_t>>> setsAt;  // H.264 parameter sets by frame
    FRAME_HEADER firstHeader{};      // export clips
    AVI_FRAME_INFO firstInfo{};      // AVI clips, of the first frame with one
    std::string error;
};

// progress gets the share of the clip read (0..1). False with scan.error set
// when the clip cannot be read to its end (a file ending inside a frame
// header is read up to there).
bool ScanClipForExport(const std::string& clip, const std::function<void(double)>& progress,
                       const std::atomic<bool>* cancel, EXPORT_SCAN* scan);

// A record's stamp in milliseconds on the clip's one clock.
int64_t StampMsOf(const FRAME_RECORD& record, int intervalMs);

// The picture of a frame as it goes to the muxer: H.264 as Annex B without
// the family-4 length header, other codings as they are; false when there
// is none.
bool CodedH264Picture(const uint8_t* payload, size_t length, int codec, const uint8_t*& data, size_t& out);
bool IsH264Codec(int codec);
