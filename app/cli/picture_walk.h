// CPictureWalker: decodes every video frame of an export or AVI clip in file
// order, as playback does for each kind, and hands each picture to the
// caller. One loop for framemd5 and frames.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <string>

#include "app/clipfiles/export_reader.h"
#include "app/walk/frame_decode_loop.h"
#include "app/walk/walk_end.h"

// One decoded picture and what is known of its frame.
struct WALK_PICTURE {
    long long frame = 0; // the frame number: 0-based video frame, every video frame counting
    uint32_t index = 0;  // export: record index; AVI: 0-based video frame
    uint32_t time = 0;   // recording time, seconds since 1970 UTC (0: not known)
    uint32_t camera = 0; // from 0
    int ipCamera = 0;    // 1..8 on an IP camera's clip, else 0
    const FRAME_HEADER* header = nullptr;  // export: the record's header
    const AVI_FRAME_INFO* info = nullptr;  // AVI: the last information block seen, if any
    uint32_t width = 0, height = 0;        // the picture's size
};

// What RunParallel's work made of one picture for its emit.
struct PICTURE_WORK {
    int status = 0;     // the caller's
    std::string bytes;  // the caller's (an MD5, a file's bytes, ...)
};

struct PICTURE_WALK_COUNTS {
    long long video = 0;     // video frames decoded (or tried)
    long long pictures = 0;  // decoded
    long long waiting = 0;   // export: before a key frame
    long long empty = 0;     // AVI: chunks without a picture
    long long failed = 0;

    // Counts a frame's outcome; true when it gave a picture.
    bool Count(FrameOutcome outcome);
    void Add(const PICTURE_WALK_COUNTS& other);
};

class CPictureWalker {
public:
    // onPicture returns false when it wants no more pictures; the clip is
    // then read on to its end without decoding.
    using PictureFn = std::function<bool(const WALK_PICTURE&, const CFrameDecodeLoop&)>;

    explicit CPictureWalker(PictureFormat format) : m_loop(format) {}

    // The pictures of frames from..to (frame numbers, inclusive) only; an
    // export clip with a range is read from the key frame before `from`
    // (the exact-seek path).
    WALK_END Run(const std::string& path, const PictureFn& onPicture, long long from = 0,
                 long long to = LLONG_MAX);

    // The same pictures, counts and end, with the work spread over threads:
    // work runs for each picture on any of them (it must be thread-safe; the
    // thread's number, from 0 to threads - 1, lets it keep its own tools)
    // and gives what emit needs; emit gets each picture and its work in
    // order, on the calling thread, and returns false when it wants no more
    // (the counts then stop at that picture, as Run's do). An export clip is
    // decoded a group of pictures (key frame to key frame; runs of Motion
    // JPEG frames) per thread, each started as the sequential decode stands
    // there, or the walk falls back to Run from the first group where that
    // cannot be shown; AVI clips run as Run does. A range (from..to) is read
    // as Run reads it, from the key frame before `from`; work and emit see
    // only the pictures in it.
    using WorkFn = std::function<PICTURE_WORK(const WALK_PICTURE&, const CFrameDecodeLoop&, int thread)>;
    using EmitFn = std::function<bool(const WALK_PICTURE&, PICTURE_WORK&)>;
    WALK_END RunParallel(const std::string& path, int threads, const WorkFn& work, const EmitFn& emit,
                         long long from = 0, long long to = LLONG_MAX);

    bool IsAvi() const { return m_avi; }
    // RunParallel's export groups gave way to the sequential decode.
    bool FellBack() const { return m_fellBack; }
    const PICTURE_WALK_COUNTS& Counts() const { return m_counts; }
    // File size (export clips; 0 for AVI clips), once the clip is open.
    uint64_t FileSize() const { return m_fileSize; }
    // The counts as one line: "N pictures from M video frames (...)".
    std::string CountsText() const;

private:
    WALK_END RunExport(const std::string& path, const PictureFn& onPicture);
    WALK_END RunExportRange(const std::string& path, const PictureFn& onPicture);
    WALK_END RunAvi(const std::string& path, const PictureFn& onPicture);
    static void QuietDecoders();
    // RunParallel on an export clip; false when it fell back to Run.
    bool RunExportGroups(const std::string& path, int threads, const WorkFn& work, const EmitFn& emit,
                         WALK_END* end, long long* emitted);
    // Decodes one export record, video frame `frame`, and hands its picture
    // on; false when the caller wants no more.
    bool TakeRecord(const FRAME_RECORD& r, long long frame, const CExportReader& reader,
                    const PictureFn& onPicture);

    CFrameDecodeLoop m_loop;
    PICTURE_WALK_COUNTS m_counts;
    long long m_from = 0, m_to = LLONG_MAX;
    bool m_avi = false;
    bool m_fellBack = false;
    uint64_t m_fileSize = 0;
};
