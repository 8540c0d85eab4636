// CH264Decoder: H.264 frames of recorder families 4 and 5 and of "H264"
// clips through the hexavo bridge, with the length header, key-frame and
// frame-number synchronisation, and conversion to the selected format.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/video/h264/h264_header_memory.h"
#include "common/picture.h"
#include "common/stream_headers.h"
#include "libs/hexavo/hexavo.h"
#include "platform/object_lock.h"

class CH264Decoder {
public:
    // Output-format numbers of SetOutputFormat.
    enum : int { kPlanar420 = 0, kYuy2 = 1, kBgr24 = 2 };

    CH264Decoder();
    ~CH264Decoder();
    CH264Decoder(const CH264Decoder&) = delete;
    CH264Decoder& operator=(const CH264Decoder&) = delete;

    // Creates the bridge decoder if there is none; status 8 when it cannot.
    bool Create();
    // Deletes the bridge decoder and resets the synchronisation state.
    void Destroy();
    // Starts over as after Destroy and Create: waits for a key frame,
    // forgets the size and frame numbers; the next key frame gets a new
    // bridge decoder. The stream headers stay.
    void Restart();
    // Takes the bridge decoder out, reset (hexavo_reset_decoder), leaving
    // this decoder as after Destroy; nullptr when it has none. Only for a
    // bridge that decoded clean frames since its last key frame started.
    HEXAVO_HANDLE ReleaseBridge();
    // Creates the bridge decoder from one ReleaseBridge gave (taken as a new
    // one; the create count stays), or anew when bridge is nullptr.
    bool CreateFrom(HEXAVO_HANDLE bridge);

    // Adds the last SPS and PPS of each id handed to the bridge into into
    // (replacing the same ids there).
    void GetStreamHeaders(STREAM_HEADERS& into) const;
    // Replaces the SPS and PPS kept with those of headers (an empty record
    // clears them). They go to the bridge in front of the next key frame that
    // starts decoding and lacks its own.
    void SetStreamHeaders(const STREAM_HEADERS& headers);

    // A plain store, read by the next conversion.
    void SetOutputFormat(int number) { m_outputFormat = number; }
    int GetOutputFormat() const { return m_outputFormat; }

    // 1: frames start with the 8-byte length header (family 4).
    void SetStuffing(int value);
    int GetStuffing() const { return m_stuffing; }

    bool IsKeyFrame(const uint8_t* data, size_t length);
    bool HasSlice(const uint8_t* data, size_t length);

    // Decodes one frame into out (outCapacity bytes) in the selected format;
    // size gets width and height, 0 and 0 when nothing was decoded. Leaves
    // the status in the thread's last-error value.
    bool Decode(int streamNumber, uint8_t* out, size_t outCapacity, uint32_t size[2],
                const uint8_t* data, size_t length, bool checkFrameNumbers);

    // For tests and the lock's owner.
    CObjectLock& Lock() { return m_lock; }
    bool IsResyncing() const { return m_resync != 0; }
    int GetFrameNumberBits() const { return m_frameNumBits; }
    const PICTURE_PLANES& GetPicture() const { return m_picture; }
    // Counts bridge decoders created, so tests can see a re-creation.
    int GetCreateCount() const { return m_createCount; }

private:
    void ResetState();
    // Before a key frame that starts decoding: a bridge as a new one.
    bool RenewBridge();
    bool Fail(int status);
    PictureFormat SelectedFormat() const;
    bool ConvertPicture(uint8_t* out, size_t outCapacity, uint32_t size[2]);

    mutable CObjectLock m_lock;
    HEXAVO_HANDLE m_bridge = nullptr;
    int m_streamNumber = 0;
    std::atomic<int> m_stuffing{0};
    int m_frameNumBits = 4;
    int m_resync = 1;
    int m_lastFrameNum = 0;
    int m_width = 0;
    int m_height = 0;
    // The SPS size the bridge decoder last took; 0 for a new bridge.
    int m_bridgeWidth = 0;
    int m_bridgeHeight = 0;
    int m_failures = 0;
    std::atomic<int> m_outputFormat{kYuy2};  // set by the window thread
    PICTURE_PLANES m_picture;
    std::vector<uint8_t> m_scratch;  // de-interlaced luma, grown to the largest picture
    int m_createCount = 0;
    // A frame with a slice was handed to the bridge since it was made, or
    // anything before a Restart or a new stream number.
    bool m_bridgeUsed = false;
    bool m_bridgeFed = false;  // anything was handed to it
    CH264HeaderMemory m_headers;
    std::vector<uint8_t> m_joined;  // a key frame with the kept headers it lacks
    std::vector<uint8_t> m_missingSps, m_missingPps;
};
