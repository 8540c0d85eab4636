// CMjpegDecoder: Motion JPEG frames (plain JPEG or RTP/JPEG) through one
// jalvo bridge decoder, converted into the selected output format. Owned by
// the playback thread; reached through DecodeVideoFrame (codec 8).
#pragma once

#include "platform/object_lock.h"
#include "common/picture.h"

#include <atomic>
#include <cstdint>

struct JALVO_DECODER;

class CMjpegDecoder {
public:
    // Output-format numbers of this class.
    enum : int { FORMAT_PLANAR420 = 0, FORMAT_YUY2 = 1, FORMAT_BGR24 = 2 };

    CMjpegDecoder() = default;
    ~CMjpegDecoder();
    CMjpegDecoder(const CMjpegDecoder&) = delete;
    CMjpegDecoder& operator=(const CMjpegDecoder&) = delete;

    // Creates the bridge decoder if there is none. Status: 0, 8 or the
    // lock's error.
    bool Create();
    // Deletes the bridge decoder; the output format returns to 0.
    void Destroy();
    // A plain store, no lock. Unknown numbers are kept and make decodes fail.
    void SetOutputFormat(int number) { m_outputFormat.store(number); }
    int OutputFormat() const { return m_outputFormat.load(); }

    // Decodes one plain JPEG frame into out (a PICTURE_BUFFER_SIZE buffer).
    // Returns (height << 16) | width, or 0 with the status in the last error.
    int Decode(uint8_t* out, const uint8_t* data, int length);
    // The same for a frame that starts with an RTP/JPEG header (8 bytes, or
    // 12 with a restart marker header).
    int DecodeRtp(uint8_t* out, const uint8_t* data, int length);
    // Decode with an explicit output capacity: a picture whose w*h*3 bytes
    // would not fit is refused with status -2.
    int Decode(uint8_t* out, size_t outCapacity, const uint8_t* data, size_t length);

    // Size of the last successful decode (0 before the first).
    int Width() const { return m_width.load(); }
    int Height() const { return m_height.load(); }

private:
    // Converts the bridge's picture into out and stores its size. Called
    // with the lock held after a bridge result of 1 or more.
    int Finish(uint8_t* out, size_t outCapacity, const PICTURE_PLANES& picture);

    CObjectLock m_lock;
    JALVO_DECODER* m_handle = nullptr;
    std::atomic<int> m_width{0};
    std::atomic<int> m_height{0};
    std::atomic<int> m_outputFormat{FORMAT_PLANAR420};
};
