// CAviClipWalker: walks a recorder's AVI clip frame by frame with the AVI
// reader, as the AVI step reads it (empty frames passed over, each frame's
// audio interval with it), for the headless tool. IsAviClip picks the walker.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/clipfiles/avi_reader.h"
#include "app/walk/walk_end.h"

// True when the file starts with a RIFF header of form "AVI ".
bool IsAviClip(const std::string& path);

struct AVI_WALK_FRAME {
    uint32_t index = 0;       // 0-based video frame index
    uint8_t* chunk = nullptr; // the frame chunk, 64 zero bytes after it
    size_t size = 0;
    const uint8_t* audio = nullptr;
    size_t audioSize = 0;
    uint32_t durationMs = 0;
};

class CAviClipWalker {
public:
    using FrameFn = std::function<void(const AVI_WALK_FRAME&)>;

    CAviClipWalker();

    // Opens the clip and reads it to its end. Returns true when every frame
    // was read; else Error() says why and Opened() tells whether the clip
    // was accepted.
    bool Run(const std::string& path, const FrameFn& onFrame);

    // A flag that ends a walk between frames when it turns true (the walk
    // then fails with the error "stopped"); null for none.
    void SetStop(const std::atomic<bool>* stop) { m_stop = stop; }

    bool Opened() const { return m_opened; }
    const std::string& Error() const { return m_error; }
    WALK_END End() const { return {m_opened, m_complete, 0, m_error}; }

    // Facts of the open clip (valid once Opened()).
    int Variant() const { return m_variant; }
    uint32_t FrameCount() const { return m_frames; }
    bool HasExtension() const { return m_extLength != 0; }
    uint32_t CheckBlockSize() const { return m_checkBlockSize; }
    int IpCamera() const { return m_ipCamera; }
    CAviReader& Reader() { return m_reader; }

private:
    CAviReader m_reader;
    std::unique_ptr<uint8_t[]> m_video, m_audio;
    const std::atomic<bool>* m_stop = nullptr;
    bool m_opened = false, m_complete = false;
    std::string m_error;
    int m_variant = 0;
    uint32_t m_frames = 0, m_extLength = 0, m_checkBlockSize = 16;
    int m_ipCamera = 0;
};
