// CExportMuxer: writes one exported clip through libavformat: the video as
// coded H.264 pictures carried over unchanged, as Motion JPEG pictures
// carried over unchanged (Matroska), or as planar pictures encoded with
// libx264; mono 16-bit sound encoded as AAC or kept as PCM (Matroska); the
// recording time and the source's facts in the metadata. The file is written
// under a temporary name in the target's folder and renamed by Finish; Abort
// (or destruction before Finish) removes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class ExportVideo {
    CopyH264,   // Annex B pictures, parameter sets in the first key frame
    CopyMjpeg,  // JPEG pictures (Matroska only)
    EncodeH264, // planar 4:2:0 pictures encoded with libx264
};

enum class ExportContainer { Mp4, Mkv };

struct EXPORT_METADATA {
    int64_t creationUtc = -1;  // seconds since 1970 UTC; -1 leaves it out
    std::string camera;        // "Camera 3"
    std::string sourceName;    // the clip's file name
    std::string sourceSha256;  // hex
    std::string title;
    std::string frameRange;    // "10-49": the frame numbers exported
    std::string stampRepairs;  // what was done to the times, "" for nothing
    std::string timeOffset;    // the offset the clip was viewed with, "" for none
};

struct EXPORT_STREAMS {
    ExportContainer container = ExportContainer::Mp4;
    ExportVideo video = ExportVideo::CopyH264;
    int width = 0;
    int height = 0;
    int crf = 16;          // libx264 quality; 16 is visually lossless for these sources
    int audioRate = 0;     // 0: no sound track
    bool pcmAudio = false; // PCM instead of AAC (Matroska only)
    // CopyH264: SPS and PPS (Annex B) for the header when the first picture
    // carries none (a range that starts at a later key frame).
    std::vector<uint8_t> parameterSets;
    EXPORT_METADATA metadata;
};

class CExportMuxer {
public:
    CExportMuxer();
    ~CExportMuxer();
    CExportMuxer(const CExportMuxer&) = delete;
    CExportMuxer& operator=(const CExportMuxer&) = delete;

    bool Open(const std::string& path, const EXPORT_STREAMS& streams);
    // A coded picture (CopyH264: Annex B byte stream; CopyMjpeg: a JPEG) at
    // ptsMs from the export's start; may be negative before the range's
    // first picture (an edit list hides those).
    // durationMs is how long the picture shows (up to the next one).
    bool WriteCoded(const uint8_t* data, size_t length, bool key, int64_t ptsMs, int64_t durationMs);
    // A planar 4:2:0 picture of the opened size (EncodeH264).
    bool WritePicture(const uint8_t* planar, int64_t ptsMs, int64_t durationMs);
    // Mono 16-bit samples at the opened rate; ptsMs places the first block,
    // later blocks follow on without gaps unless they start more than 100 ms
    // away from where the last one ended.
    bool WriteAudio(const int16_t* samples, size_t count, int64_t ptsMs);
    // Flushes the encoders, writes the index and renames the file.
    bool Finish();
    // Removes the partial file.
    void Abort();

    const std::string& Error() const { return m_error; }
    // The PSNR (dB, all planes) of the encoded pictures against those given;
    // 0 when nothing was encoded, 100 for identical pictures.
    double Psnr() const;
    int64_t VideoFrames() const { return m_videoFrames; }
    int64_t AudioSamples() const { return m_audioSamples; }
    int64_t FirstAudioMs() const { return m_firstAudioMs; }

    struct Impl;

private:
    std::unique_ptr<Impl> m;
    std::string m_error;
    int64_t m_videoFrames = 0;
    int64_t m_audioSamples = 0;
    int64_t m_firstAudioMs = INT64_MIN;
};
