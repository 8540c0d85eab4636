// CAviReader: opens a recorder's AVI clip, checks it is one (handler codes,
// streams, extension record) and hands out one video frame chunk at a time
// with exactly the audio bytes of that frame's display interval. Owned by
// the playback thread; read on the clock thread, seeked on the playback thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/clipfiles/riff_reader.h"
#include "platform/object_lock.h"

// The file-level "EXT1" chunk, little-endian words.
struct EXT1_RECORD {
    uint32_t length = 0;          // 24
    uint32_t checkBlockSize = 0;  // digest length in front of checked frames
    uint32_t unused[2] = {0, 0};
    char infoTag[4] = {0, 0, 0, 0};  // "IPCH": ipCamera is an IP-camera number
    uint32_t ipCamera = 0;
};
static_assert(sizeof(EXT1_RECORD) == 24, "EXT1_RECORD is 24 bytes on disk");

// Audio handler codes besides PCM (1).
constexpr uint32_t AVI_AUDIO_QA = 'Q' | 'A' << 8;
constexpr uint32_t AVI_AUDIO_QB = 'Q' | 'B' << 8;
constexpr uint32_t AVI_AUDIO_PCM = 1;

// The audio addressing of a variant.
struct AVI_VARIANT {
    int variant;
    uint32_t handler;
    uint32_t bytesPerSecond;
    uint32_t block;
    uint32_t alignment;
    int family;
};
// Variant 1..3, or null.
const AVI_VARIANT* FindAviVariant(int variant);

class CAviReader {
public:
    CAviReader() = default;
    ~CAviReader() { Close(); }
    CAviReader(const CAviReader&) = delete;
    CAviReader& operator=(const CAviReader&) = delete;

    // Last error: 0, 5 (unreadable), 13 (not a recorder's file), 14 (memory).
    bool Open(const std::string& path);
    void Close();
    bool IsOpen();

    uint32_t GetFrameCount();
    // The stream time of video frame n in ms (its rate and scale), 0 when closed.
    int64_t FrameTimeMs(uint32_t n);
    int GetVariant();
    // Copies the record and returns its length word; 0 (nothing copied)
    // when the file has none.
    uint32_t GetExtension(EXT1_RECORD* record);
    bool IsPcmAddressed();
    bool HasAudio();
    // The audio stream's handler code (AVI_AUDIO_*), 0 without audio.
    uint32_t GetAudioHandler();
    uint32_t AudioBytesPerSecond();
    // Bytes and length in ms of the audio stream.
    uint64_t AudioTotalBytes();
    uint64_t AudioDurationMs();

    void SeekFrame(uint32_t n);
    uint32_t GetNextFrameIndex();

    // Reads the frame at the next index and its interval's audio. The sizes
    // go in as capacities and come back as bytes delivered. Last error 38 at
    // the end of the clip, 5 when a chunk cannot be read.
    bool ReadFrame(uint8_t* video, size_t* videoSize, uint8_t* audio, size_t* audioSize,
                   uint32_t* durationMs);

    // Up to *size bytes from the start of video frame n's chunk, without
    // moving the next index; *size gets the bytes copied (0 for an empty
    // frame). False when the frame is not there or cannot be read.
    bool ReadFramePrefix(uint32_t n, uint8_t* buffer, size_t* size);

    // Test hook: which index of the file to use.
    void SetIndexSourceForTest(CRiffAviFile::IndexSource source) { m_indexSource = source; }

private:
    bool Fail(int error);

    CObjectLock m_lock;  // every public operation holds it
    CRiffAviFile m_file;
    CRiffAviFile::IndexSource m_indexSource = CRiffAviFile::IndexSource::Auto;
    int m_video = -1, m_audio = -1;
    const AVI_VARIANT* m_variant = nullptr;
    EXT1_RECORD m_ext;
    uint32_t m_bytesPerSecond = 0, m_block = 0, m_alignment = 1;
    bool m_pcm = false;
    uint32_t m_audioHandler = 0;
    uint64_t m_audioBytes = 0, m_audioMs = 0;
    uint32_t m_frames = 0;
    uint32_t m_next = 0;
};
