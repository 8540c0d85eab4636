// The AVI step: one frame chunk and its interval's audio per clock tick,
// checked, decoded and shown, the clock re-armed after the frame's
// duration. Also the AVI open command and seeking the AVI reader.
#include <algorithm>
#include <cstring>

#include "app/clipfiles/avi_frame.h"
#include "app/playback/display_thread.h"
#include "app/playback/pacing.h"
#include "platform/last_error.h"

namespace {

// The decoders may read a little past a picture: these bytes stay zero.
constexpr size_t kVideoPadding = 64;

// The AVI reader's last error as the reason shown under the refusal.
std::string AviErrorDetail(int error)
{
    // Any other error gives an empty detail.
    switch (error) {
    case ERROR_ACCESS:
        return "the file cannot be read";
    case ERROR_INVALID_DATA:
        return "not a recorder's AVI clip";
    case ERROR_OUT_OF_MEMORY:
        return "out of memory";
    default:
        return "";
    }
}

}  // namespace

uint32_t CDisplayThread::AviNextFrame()
{
    std::lock_guard<std::recursive_mutex> lk(m_fileLock);
    return m_avi.GetNextFrameIndex();
}

void CDisplayThread::SeekAvi(uint32_t frame)
{
    std::lock_guard<std::recursive_mutex> lk(m_fileLock);
    m_avi.SeekFrame(frame);
}

void CDisplayThread::OnOpenAvi(const std::string& path)
{
    CPlayerWindow& window = *m_ctx.window;
    m_index.Cancel();
    m_cache.Clear();
    ForgetStreamHeaders();
    window.m_nTotalFrames = 0;
    m_aviSpanMs = 0;
    bool ok;
    uint32_t frames = 0;
    int64_t span = 0;
    EXT1_RECORD ext;
    uint32_t extLength = 0;
    int variant = 0;
    int error = 0;
    {
        std::lock_guard<std::recursive_mutex> lk(m_fileLock);
        ok = m_avi.Open(path);
        if (!ok)
            error = GetLastError();
        if (ok) {
            variant = m_avi.GetVariant();
            extLength = m_avi.GetExtension(&ext);
            frames = m_avi.GetFrameCount();
            // The span is the last frame's time minus the first's; for example times 0 and 200 ms
            // give 200. A clip of zero or one frame gets 0.
            span = frames > 1 ? m_avi.FrameTimeMs(frames - 1) - m_avi.FrameTimeMs(0) : 0;
        }
    }
    if (!ok) {
        window.SetClipPath("");
        window.ShowFileName();
        ReportInvalid(AviErrorDetail(error));
        return;
    }
    m_aviVariant = variant;
    // 16 is used unless the AVI extension record supplies its own block size.
    m_aviCheckBlockSize = 16;
    window.m_nIpCamera = 0;
    if (extLength) {
        m_aviCheckBlockSize = ext.checkBlockSize;
        // Only an "IPCH" tag carries an IP camera; otherwise it stays 0, which the panel treats as
        // no IP camera.
        if (std::memcmp(ext.infoTag, "IPCH", 4) == 0)
            window.m_nIpCamera = int(ext.ipCamera);
    }
    window.m_nTotalFrames = int(std::min<uint32_t>(frames, INT32_MAX));
    // A last frame stamped earlier than the first yields a negative span, which is clamped to 0.
    m_aviSpanMs = std::max<int64_t>(span, 0);
    // An empty clip keeps its path for the panel but is never played.
    if (frames == 0) {
        window.SetClipPath(path);
        ReportEmptyClip();
        return;
    }
    window.SetClipPath(path);
    m_clipMode = CLIP_AVI;
    // The reader is put at frame 0 before the clock is armed 1 ms later.
    SeekAvi(0);
    window.EnableWatermarkCheck(true);
    StartPlaying(1);
}

FAILED_CHECK CDisplayThread::AviCheckFailure(uint32_t index, const AVI_PREPARED_FRAME& frame)
{
    FAILED_CHECK failed;
    failed.frame = int64_t(index);
    failed.hasTime = frame.parsed.hasInfo;
    // Without an information block the time stays 0 and hasTime false, so the notice shows "?".
    failed.time = frame.parsed.hasInfo ? int64_t(frame.parsed.info.time) : 0;
    return failed;
}

void CDisplayThread::FlushAviAudio()
{
    // Called with the file lock held.
    const AVI_AUDIO_PLAY play = AviAudioPlay(m_avi.IsPcmAddressed(), AviFamily(m_aviVariant.load()));
    m_ctx.audio->PlayFrame(uint32_t(m_aviAssembly.Length()), m_aviAssembly.Data(), play.codec,
                           play.format, play.trimPcmUnits);
    // The assembly is emptied after each write, so the next audio starts a fresh buffer.
    m_aviAssembly.Clear();
}

int CDisplayThread::ShowAviPicture(const uint8_t* picture, size_t length, int codec)
{
    std::lock_guard<std::recursive_mutex> lk(m_fileLock);
    // In fallback mode that buffer is zeroed before each decode.
    const bool fallback = m_ctx.window->m_bRenderFallback.load() == 1;
    if (fallback)
        std::memset(m_fallbackBuffer.get(), 0, PICTURE_BUFFER_SIZE);
    PICTURE_SIZE size;
    if (!m_video->DecodeVideoFrame(m_fallbackBuffer.get(), m_renderBuffer.get(), picture, length,
                                   codec, &size, 0, 0))
        return 2;
    PresentPicture(size, fallback);
    return 1;
}

int CDisplayThread::AviStep()
{
    // The trace is reset so that each step reports only its own values to the observer.
    m_trace = STEP_TRACE{};
    if (!m_playing.load())
        return FinishStep(0);
    CAudioSink& audio = *m_ctx.audio;
    CPlayerWindow& window = *m_ctx.window;
    // exchange clears the flag, so the device restarts only on the first step after a pause.
    if (m_audioPaused.exchange(0))
        audio.Restart();
    CStopwatch stopwatch;
    stopwatch.Start();

    const uint32_t idx = AviNextFrame();
    m_trace.recordIndex = idx;
    window.SetPlaybackPosition(int(std::min<uint32_t>(idx, INT32_MAX)));

    // The read is told of less room than the buffer holds, so zeroing kVideoPadding bytes after
    // the chunk stays inside it.
    size_t videoSize = AVI_VIDEO_BUFFER_SIZE - kVideoPadding;
    size_t audioSize = AVI_AUDIO_BUFFER_SIZE;
    uint32_t duration = 0;
    bool read;
    {
        std::lock_guard<std::recursive_mutex> lk(m_fileLock);
        read = m_avi.ReadFrame(m_aviVideo.get(), &videoSize, m_aviAudio.get(), &audioSize, &duration);
    }
    if (!read) {
        audio.ResetOutput(8000, 16, true);
        // A failed read below the frame count is a damaged frame; at or past it, the clip has
        // ended.
        if (int64_t(idx) < int64_t(window.m_nTotalFrames.load()))
            ReportInvalid("frame " + std::to_string(idx) + " cannot be read");
        else
            ReportNothingShownOnce();
        return FinishStep(0);
    }
    uint8_t* chunk = m_aviVideo.get();
    std::memset(chunk + videoSize, 0, kVideoPadding);

    AVI_PREPARED_FRAME frame;
    const AviFramePrep prep = PrepareAviFrame(chunk, videoSize, m_aviVariant.load(),
                                              m_aviCheckBlockSize.load(), m_integrityCheck.load() != 0,
                                              &frame);
    if (prep != AviFramePrep::NoPicture && frame.parsed.kind == 1) {
        window.ShowFileName();
        window.EnableWatermarkCheck(false);
    }
    if (prep == AviFramePrep::CheckFailed) {
        // Nothing is shown for a failed frame, and the step ends with 0.
        window.ReportFailedCheck(AviCheckFailure(idx, frame), int(std::min<uint32_t>(idx, INT32_MAX)));
        return FinishStep(0);
    }
    if (prep == AviFramePrep::Ready) {
        if (frame.parsed.hasInfo)
            window.UpdateClipInfo(frame.parsed.info);
        m_trace.shown = ShowAviPicture(frame.picture, frame.length, frame.codec);
    }

    if (m_trace.shown == 1) {
        // One-based, so 0 keeps meaning that no picture of this clip is on screen.
        m_shownRecord = idx + 1;
        m_cachedOnScreen = 0;
    }
    // Sound plays at the normal speed only.
    const bool normalSpeed = m_speedQuarters.load() == SPEED_NORMAL;
    if (audioSize > 1 && normalSpeed) {
        // Until the first audio write after a reset, which waits for the
        // device's first 100 ms, the picture goes on screen before it.
        if (m_trace.shown == 1 && !m_aviAudioWritten.load())
            window.PaneChanged();
        m_hasAudio = 1;
        std::lock_guard<std::recursive_mutex> lk(m_fileLock);
        // Add reports when enough audio has gathered for one write, and only then is it sent to
        // the device.
        if (m_aviAssembly.Add(m_aviAudio.get(), audioSize)) {
            FlushAviAudio();
            m_aviAudioWritten = 1;
        }
    }

    const int paced = SpeedScaledDelayMs(int(std::min<uint32_t>(duration, INT32_MAX)),
                                         m_speedQuarters.load());
    int delay = FinalDelayMs(paced, stopwatch.ElapsedSeconds());
    const uint32_t queued = audio.QueuedBuffers();
    m_trace.queuedBuffers = queued;
    // With two or fewer buffers queued at normal speed, the next step comes after 1 ms to refill
    // the device.
    const bool starving = m_hasAudio.load() && normalSpeed && queued <= 2;
    if (starving)
        delay = 1;
    m_trace.pacedMs = starving ? 1 : paced;
    // A pause during the step has set playing to 0, and then the clock is not re-armed.
    if (m_playing.load() == 1) {
        m_ctx.clock->Restart(uint32_t(delay));
        m_trace.delayMs = delay;
    }
    return FinishStep(1);
}
