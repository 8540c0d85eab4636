// ExportClip: a range of an export or AVI clip to MP4 (or Matroska): H.264 carried
// over picture for picture, other codings encoded with libx264 from the
// player's own pictures (or Motion JPEG kept in Matroska), times from the
// clip's stamps, the sound as the player decodes it, the recording time and
// the source and the frame range in the metadata. Stamps that go backwards
// or leap are repaired (export_times.h). A frame that cannot be carried
// (no picture, another picture size) is left out and named. Walks the clip
// twice: once to learn its frames, once to write them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class ExportStart {
    AtKeyFrame,   // the range starts on a key frame
    EditList,     // H.264: written from the key frame before, hidden by an edit list
    Reencoded,    // encoded anyway: the pictures are decoded from the key frame before
};

struct CLIP_EXPORT_OPTIONS {
    std::string clip;
    std::string out;
    bool mkv = false;          // Matroska; Motion JPEG and PCM sound are kept as they are
    int64_t from = 0;          // first frame number (the 0-based video frame index) ...
    int64_t to = INT64_MAX;    // ... and last, inclusive
    int64_t fromTime = -1;     // or recording times (seconds UTC, inclusive); -1: unset
    int64_t toTime = -1;
    // The recording-time offset the clip was viewed with ("+40 ms", set by
    // the cameras side by side), kept in the file's time_offset; "" none.
    std::string timeOffset;
    bool burnIn = false;       // the recording time and camera drawn into the pictures (encodes)
    int crf = 16;
    // Between 0 and 1, rising; called at most twice per frame (once per walk).
    std::function<void(double)> progress;
    const std::atomic<bool>* cancel = nullptr;
};

// Consecutive frames left out for one reason.
struct EXPORT_LEFT_OUT {
    int64_t first = 0, last = 0;
    std::string reason;
};
// "frames 3-5 left out: no picture (it does not decode)".
std::string LeftOutText(const EXPORT_LEFT_OUT& run);

struct CLIP_EXPORT_RESULT {
    std::string error;        // empty on success
    bool cancelled = false;
    std::string videoMode;    // "copy h264", "encode h264", "copy mjpeg"
    ExportStart start = ExportStart::AtKeyFrame;
    int64_t firstFrame = 0;   // the range in video frames
    int64_t lastFrame = -1;
    int64_t pictures = 0;     // written to the file (without those an edit list hides)
    int64_t undecodable = 0;  // frames of the range left out (leftOut names them)
    std::vector<EXPORT_LEFT_OUT> leftOut;
    int64_t stampRepairs = 0;     // stamp steps replaced by the frame interval
    int64_t stampRepairFirst = -1;  // frame number of the first repaired picture
    std::string stampRepairText;  // the summary line, "" for none
    double psnr = 0;          // encoded exports: against the player's pictures
    int64_t audioSamples = 0;
    int audioRate = 0;
    int64_t audioOffsetMs = 0; // first sound sample against the first picture
    int64_t firstTimeUtc = -1; // recording time of the range's first picture
    std::string sha256;
};

bool ExportClip(const CLIP_EXPORT_OPTIONS& options, CLIP_EXPORT_RESULT* result);
