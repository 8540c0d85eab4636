// CAviClipWalker: the AVI step's reading loop without pacing; buffers of
// the step's sizes.
#include "app/walk/avi_clip_walk.h"

#include <cstdio>
#include <cstring>

#include "platform/last_error.h"

namespace {

constexpr size_t kVideoBufferSize = 4718593;
constexpr size_t kAudioBufferSize = 64001;
constexpr size_t kVideoPadding = 64;  // zero bytes the decoders may read

std::string OpenError(int error)
{
    switch (error) {
    case 13: return "not a recorder's AVI clip";
    case 14: return "out of memory";
    default: return "the AVI file cannot be read";
    }
}

}  // namespace

bool IsAviClip(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    uint8_t h[12];
    const bool ok = std::fread(h, 1, sizeof h, f) == sizeof h;
    std::fclose(f);
    return ok && std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "AVI ", 4) == 0;
}

CAviClipWalker::CAviClipWalker()
    : m_video(new uint8_t[kVideoBufferSize]()), m_audio(new uint8_t[kAudioBufferSize]())
{
}

bool CAviClipWalker::Run(const std::string& path, const FrameFn& onFrame)
{
    m_opened = m_complete = false;
    m_error.clear();
    if (!m_reader.Open(path)) {
        m_error = OpenError(GetLastError());
        return false;
    }
    m_variant = m_reader.GetVariant();
    m_frames = m_reader.GetFrameCount();
    EXT1_RECORD ext;
    m_extLength = m_reader.GetExtension(&ext);
    m_checkBlockSize = 16;
    m_ipCamera = 0;
    if (m_extLength) {
        m_checkBlockSize = ext.checkBlockSize;
        if (std::memcmp(ext.infoTag, "IPCH", 4) == 0)
            m_ipCamera = int(ext.ipCamera);
    }
    if (m_frames == 0) {
        m_error = "the clip has no video frames";
        m_reader.Close();
        return false;
    }
    m_opened = true;
    m_reader.SeekFrame(0);
    for (;;) {
        const uint32_t index = m_reader.GetNextFrameIndex();
        if (index >= m_frames)
            break;
        if (m_stop && m_stop->load(std::memory_order_relaxed)) {
            m_error = "stopped";
            return false;
        }
        size_t videoSize = kVideoBufferSize - kVideoPadding;
        size_t audioSize = kAudioBufferSize;
        uint32_t duration = 0;
        if (!m_reader.ReadFrame(m_video.get(), &videoSize, m_audio.get(), &audioSize, &duration)) {
            m_error = "video frame " + std::to_string(index) + " cannot be read";
            return false;
        }
        std::memset(m_video.get() + videoSize, 0, kVideoPadding);
        AVI_WALK_FRAME f;
        f.index = index;
        f.chunk = m_video.get();
        f.size = videoSize;
        f.audio = m_audio.get();
        f.audioSize = audioSize;
        f.durationMs = duration;
        if (onFrame)
            onFrame(f);
    }
    m_complete = true;
    return true;
}
