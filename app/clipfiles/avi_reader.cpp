// CAviReader: the recorder checks of Open and the frame-by-frame reading
// with the empty-frame look-ahead and the audio of each frame's interval.
#include "app/clipfiles/avi_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/last_error.h"

namespace {

constexpr AVI_VARIANT kVariants[] = {
    {1, FourCc("QVV1"), 8000, 256, 4, 2},
    {2, FourCc("QVV2"), 5120, 160, 16, 4},
    {3, FourCc("QVV3"), 16000, 512, 4, 5},
};

constexpr uint32_t kVids = FourCc("vids"), kAuds = FourCc("auds"), kExt1 = FourCc("EXT1");

// The look-ahead passes over at most this many frames.
constexpr uint32_t kLookAhead = 4;

}  // namespace

const AVI_VARIANT* FindAviVariant(int variant)
{
    for (const AVI_VARIANT& v : kVariants) {
        if (v.variant == variant)
            return &v;
    }
    return nullptr;
}

bool CAviReader::Fail(int error)
{
    SetLastError(error);
    return false;
}

void CAviReader::Close()
{
    ObjectLockGuard g(m_lock);
    m_file.Close();
    m_video = m_audio = -1;
    m_variant = nullptr;
    m_ext = EXT1_RECORD{};
    m_bytesPerSecond = m_block = 0;
    m_alignment = 1;
    m_pcm = false;
    m_audioHandler = 0;
    m_audioBytes = m_audioMs = 0;
    m_frames = 0;
    m_next = 0;
    SetLastError(0);
}

bool CAviReader::IsOpen()
{
    ObjectLockGuard g(m_lock);
    return m_file.IsOpen();
}

bool CAviReader::Open(const std::string& path)
{
    if (!m_lock.IsValid())
        return Fail(m_lock.GetError());
    ObjectLockGuard g(m_lock);
    Close();
    auto refuse = [&](int error) {
        Close();
        return Fail(error);
    };
    const int opened = m_file.Open(path, m_indexSource);
    if (opened != RIFF_OK)
        return refuse(opened == RIFF_NO_MEMORY ? ERROR_OUT_OF_MEMORY : ERROR_ACCESS);
    if (m_file.StreamCount() < 1 || m_file.StreamCount() > 2)
        return refuse(ERROR_INVALID_DATA);

    uint8_t ext[sizeof(EXT1_RECORD)] = {};
    size_t delivered = 0;
    const int r = m_file.ReadData(kExt1, ext, sizeof ext, &delivered);
    if (r == RIFF_ERROR)
        return refuse(ERROR_ACCESS);
    if (r == RIFF_OK) {
        uint32_t length = 0;
        std::memcpy(&length, ext, std::min<size_t>(delivered, 4));  // little-endian host
        if (length != delivered)
            return refuse(ERROR_INVALID_DATA);
        std::memcpy(&m_ext, ext, sizeof ext);
    }

    m_video = m_file.FindStream(kVids);
    if (m_video < 0)
        return refuse(ERROR_ACCESS);
    m_audio = m_file.FindStream(kAuds);
    const RIFF_STREAM_INFO video = m_file.StreamInfo(m_video);
    for (const AVI_VARIANT& v : kVariants) {
        if (v.handler == video.handler)
            m_variant = &v;
    }
    // A zero rate cannot time the frames.
    if (!m_variant || video.rate == 0)
        return refuse(ERROR_INVALID_DATA);
    m_bytesPerSecond = m_variant->bytesPerSecond;
    m_block = m_variant->block;
    m_alignment = m_variant->alignment;
    m_frames = video.length;
    if (video.start != 0)
        return refuse(ERROR_INVALID_DATA);

    if (m_audio >= 0) {
        const RIFF_STREAM_INFO audio = m_file.StreamInfo(m_audio);
        if (audio.handler == AVI_AUDIO_PCM) {
            m_bytesPerSecond = 16000;
            m_block = 512;
            m_pcm = true;
        } else if (audio.handler != AVI_AUDIO_QA && audio.handler != AVI_AUDIO_QB) {
            return refuse(ERROR_INVALID_DATA);
        }
        if (audio.start != 0)
            return refuse(ERROR_INVALID_DATA);
        m_audioHandler = audio.handler;
        if (audio.length > 0) {
            // The length counts blocks: the last one gives the total.
            const bool halve = m_pcm && m_variant->variant != 3;
            uint64_t position = uint64_t(audio.length - 1) * m_block;
            const uint64_t block = halve ? m_block / 2 : m_block;
            std::unique_ptr<uint8_t[]> last(new (std::nothrow) uint8_t[m_block * 2]);
            if (!last)
                return refuse(ERROR_OUT_OF_MEMORY);
            size_t got = 0;
            if (m_file.ReadSamples(m_audio, halve ? position / 2 : position, block, last.get(),
                                   m_block * 2, &got) != RIFF_OK)
                return refuse(ERROR_ACCESS);
            // A length beyond the stream's data is bounded by the data.
            m_audioBytes = std::min<uint64_t>(position + got, m_file.StreamBytes(m_audio));
            m_audioMs = (m_audioBytes * 1000 + m_bytesPerSecond - 1) / m_bytesPerSecond;
        }
    }
    SetLastError(0);
    return true;
}

uint32_t CAviReader::GetFrameCount()
{
    ObjectLockGuard g(m_lock);
    return m_file.IsOpen() ? m_frames : 0;
}

int64_t CAviReader::FrameTimeMs(uint32_t n)
{
    ObjectLockGuard g(m_lock);
    return m_file.IsOpen() ? m_file.SampleToTimeMs(m_video, n) : 0;
}

int CAviReader::GetVariant()
{
    ObjectLockGuard g(m_lock);
    return m_variant ? m_variant->variant : 0;
}

uint32_t CAviReader::GetExtension(EXT1_RECORD* record)
{
    ObjectLockGuard g(m_lock);
    if (m_ext.length == 0)
        return 0;
    if (record)
        *record = m_ext;
    return m_ext.length;
}

bool CAviReader::IsPcmAddressed()
{
    ObjectLockGuard g(m_lock);
    return m_pcm;
}

bool CAviReader::HasAudio()
{
    ObjectLockGuard g(m_lock);
    return m_audio >= 0;
}

uint32_t CAviReader::GetAudioHandler()
{
    ObjectLockGuard g(m_lock);
    return m_audio >= 0 ? m_audioHandler : 0;
}

uint32_t CAviReader::AudioBytesPerSecond()
{
    ObjectLockGuard g(m_lock);
    return m_audio >= 0 ? m_bytesPerSecond : 0;
}

uint64_t CAviReader::AudioTotalBytes()
{
    ObjectLockGuard g(m_lock);
    return m_audioBytes;
}

uint64_t CAviReader::AudioDurationMs()
{
    ObjectLockGuard g(m_lock);
    return m_audioMs;
}

void CAviReader::SeekFrame(uint32_t n)
{
    ObjectLockGuard g(m_lock);
    m_next = n;
}

uint32_t CAviReader::GetNextFrameIndex()
{
    ObjectLockGuard g(m_lock);
    return m_next;
}

bool CAviReader::ReadFramePrefix(uint32_t n, uint8_t* buffer, size_t* size)
{
    const size_t capacity = *size;
    *size = 0;
    if (!m_lock.IsValid())
        return Fail(m_lock.GetError());
    ObjectLockGuard g(m_lock);
    if (!m_file.IsOpen() || n >= m_frames)
        return Fail(ERROR_ACCESS);
    if (m_file.ReadSamplePrefix(m_video, n, buffer, capacity, size) != RIFF_OK) {
        *size = 0;
        return Fail(ERROR_ACCESS);
    }
    return true;
}

bool CAviReader::ReadFrame(uint8_t* video, size_t* videoSize, uint8_t* audio, size_t* audioSize,
                           uint32_t* durationMs)
{
    if (!m_lock.IsValid())
        return Fail(m_lock.GetError());
    ObjectLockGuard g(m_lock);
    const size_t videoCapacity = *videoSize, audioCapacity = audio ? *audioSize : 0;
    *videoSize = 0;
    if (audioSize)
        *audioSize = 0;
    *durationMs = 0;
    if (!m_file.IsOpen())
        return Fail(ERROR_ACCESS);
    const uint32_t f = m_next;
    if (f >= m_frames)
        return Fail(ERROR_END_OF_FILE);
    if (m_file.ReadSample(m_video, f, video, videoCapacity, videoSize) != RIFF_OK) {
        *videoSize = 0;
        return Fail(ERROR_ACCESS);
    }
    const int64_t t0 = m_file.SampleToTimeMs(m_video, f);
    int64_t t1 = m_file.SampleToTimeMs(m_video, m_frames - 1);

    m_next = f + 1;
    for (uint32_t j = f + 1; j < m_frames && j <= f + kLookAhead; ++j) {
        t1 = m_file.SampleToTimeMs(m_video, j);
        uint8_t probe[4];
        size_t size = 0;
        const int r = m_file.ReadSample(m_video, j, probe, sizeof probe, &size);
        m_next = j;
        if (r == RIFF_TOO_SMALL)
            break;
        if (r != RIFF_OK)
            return Fail(ERROR_ACCESS);
    }
    if (t1 < t0)
        t1 = t0;
    *durationMs = uint32_t(std::min<int64_t>(t1 - t0, UINT32_MAX));

    if (audio && m_audio >= 0 && f + 1 < m_frames && int64_t(m_audioMs) > t0) {
        const uint64_t align = m_alignment;
        const uint64_t start = uint64_t(t0) * m_bytesPerSecond / 1000 / align * align;
        const uint64_t end = int64_t(m_audioMs) > t1
                                 ? uint64_t(t1) * m_bytesPerSecond / 1000 / align * align
                                 : m_audioBytes;
        uint64_t length = end > start ? end - start : 0;
        const bool halve = m_pcm && m_variant->variant != 3;
        size_t got = 0;
        if (length > 0 &&
            m_file.ReadSamples(m_audio, halve ? start / 2 : start, halve ? length / 2 : length,
                               audio, audioCapacity, &got) != RIFF_OK)
            return Fail(ERROR_ACCESS);
        *audioSize = got;
    }
    SetLastError(0);
    return true;
}
