// On-disk records of the export file in their normalised in-memory form:
// the frame header, the time stamp and the frame record handed to the queue,
// plus the pure helpers that work on them.
#pragma once

#include <cstddef>
#include <cstdint>

// Two 32-bit words, low first: tick mode (low = frame ticks) or clock mode
// (low = microseconds, high = seconds).
struct alignas(8) TIME_STAMP {
    uint32_t low = 0;
    uint32_t high = 0;
    bool operator==(const TIME_STAMP&) const = default;
};

enum : int {
    TIME_MODE_TICKS = 0,
    TIME_MODE_CLOCK = 1,
};

enum : uint8_t {
    RECORD_VIDEO = 1,
    RECORD_AUDIO = 2,
    FRAME_KEY = 0,
    FRAME_DELTA = 1,
    STANDARD_NTSC = 0,
    STANDARD_PAL = 1,
};

// The 48- or 64-byte frame header, numbers in host order after
// NormalizeFrameHeader. Bytes 56..59 stay big-endian as stored.
struct FRAME_HEADER {
    uint32_t time;           // 0: recording time, seconds since 1970 UTC
    uint32_t micros;         // 4: family 5: microseconds of the stamp
    uint8_t type;            // 8: 1 video, 2 audio
    uint8_t standard;        // 9: 0 NTSC, 1 PAL
    uint8_t kind;            // 10: 0 key frame, 1 delta frame
    uint8_t unused11;        // 11
    uint32_t camera;         // 12: counted from 0
    uint32_t mode;           // 16: recording mode
    uint32_t stampLow;       // 20
    uint32_t stampHigh;      // 24
    uint32_t payloadLength;  // 28
    uint32_t codedLength;    // 32: bytes handed to the video decoder
    uint32_t width;          // 36
    uint32_t height;         // 40
    uint32_t unused44;       // 44
    char codecName[8];       // 48: 64-byte headers only
    uint8_t audioRateBE[2];  // 56: sample rate, big-endian
    uint8_t audioBitsBE[2];  // 58: bits per sample, big-endian
    uint8_t unused60[4];     // 60

    uint16_t AudioRate() const { return uint16_t(audioRateBE[0] << 8 | audioRateBE[1]); }
    uint16_t AudioBits() const { return uint16_t(audioBitsBE[0] << 8 | audioBitsBE[1]); }
};
static_assert(sizeof(FRAME_HEADER) == 64);
static_assert(offsetof(FRAME_HEADER, codecName) == 48);

inline constexpr size_t AUDIO_RECORD_MAX = 8004;

// One video frame or one assembled audio block, as queued.
struct FRAME_RECORD {
    int family = 0;
    TIME_STAMP stamp;
    int timeMode = 0;
    FRAME_HEADER header{};
    uint8_t checkBlock[16]{};  // video: key-frame digest as read
    uint16_t checkValue = 0;   // video: delta CRC as read
    uint32_t recordIndex = 0;  // video: 1-based index after this record
    uint32_t videoBefore = 0;  // audio in walks: recordIndex of the video record read before it (0: none)
    uint32_t payloadLength = 0;
    uint8_t* payload = nullptr;  // video: own block; audio: inline storage
};

// Signed difference later - earlier in milliseconds (see the two time modes).
int StampDiffMs(const TIME_STAMP& earlier, const TIME_STAMP& later, int timeMode,
                int frameIntervalMs);

// Resolution code of a picture size: bit 0 NTSC, bit 1 PAL, 0x1000 and
// 0x8000 mark the wide sizes that playback letterboxes; 0 for sizes outside
// 1..2048 x 1..1536.
uint32_t ClassifyResolution(uint32_t width, uint32_t height);

inline constexpr uint32_t RESOLUTION_NTSC = 0x1;
inline constexpr uint32_t RESOLUTION_PAL = 0x2;
inline constexpr uint32_t RESOLUTION_WIDE_MASK = 0x1000 | 0x8000;

// Rows left out at the top when a PAL picture is drawn: 3 for 704 x 576, 2
// for the other PAL sizes, else 0.
int PalTopCrop(uint32_t width, uint32_t height);
