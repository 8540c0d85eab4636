// The export step: one video frame per clock tick, audio kept ahead of it,
// the next tick armed from the stamps and corrected by the audio drift.
#include <chrono>
#include <cstring>
#include <thread>

#include "app/clipfiles/codec_id.h"
#include "app/clipfiles/integrity.h"
#include "app/playback/display_thread.h"
#include "app/playback/letterbox.h"
#include "app/playback/pacing.h"

namespace {

// Audio target depth by recorder family, in blocks.
int AudioTargetDepth(int family)
{
    return family == 2 ? 15 : family == 4 ? 5 : 20;
}

void ReverseWords(uint8_t* p, size_t length)
{
    for (size_t i = 0; i + 4 <= length; i += 4) {
        std::swap(p[i], p[i + 3]);
        std::swap(p[i + 1], p[i + 2]);
    }
}

}  // namespace

// Takes the file lock so that all six values come from the same moment of the reader and are never
// mixed with a read running on the other thread. The lock is recursive, so a caller that already
// holds it may call this too.
CDisplayThread::READER_STATE CDisplayThread::ReaderState()
{
    std::lock_guard<std::recursive_mutex> lk(m_fileLock);
    return READER_STATE{m_reader->Family(),           m_reader->TimeMode(),
                        m_reader->FrameInterval(),    m_reader->KeyCheckBlockSize(),
                        m_reader->FormatVersion(),    m_reader->RecordIndex()};
}

// Returns 1 after the clock has been armed for the next frame. Returns 0 when the run ends here:
// not playing, clip end, or a frame that failed its check. FinishStep hands the trace to the
// observer on every path.
int CDisplayThread::ExportStep()
{
    int result = 0;
    // Reset on each step, so the fields still at -1 show which parts of this step did not happen.
    m_trace = STEP_TRACE{};
    if (!m_playing.load())
        return FinishStep(0);
    CStopwatch stopwatch;
    stopwatch.Start();
    CFrameQueue& queue = *m_ctx.queue;
    CAudioSink& audio = *m_ctx.audio;

    // Initial fill: two seconds of clip, and the audio pre-fed. The head
    // frame is shown before the audio is fed and the device settles; the
    // pacing below still counts from after the wait.
    QueuedRecordPtr early;
    int earlyShown = 0;
    // SetPrimed comes before the read, so the two-second fill runs once until the flag is cleared
    // elsewhere, even when the read returns nothing.
    if (queue.VideoCount() == 0 && queue.AudioCount() == 0 && !queue.Primed()) {
        queue.SetPrimed(true);
        int n;
        {
            std::lock_guard<std::recursive_mutex> lk(m_fileLock);
            n = m_reader->ReadRecords(2, COUNT_ALL, LIMIT_SECONDS);
        }
        // Nothing at all could be read at the very start, so the run ends here.
        if (n == 0) {
            ReportCutHeaderOnce();
            ReportNothingShownOnce();
            return FinishStep(0);
        }
        // The head frame is taken early only when audio is present; without audio it is taken
        // further down, like any other step's frame.
        if (queue.AudioCount() > 0) {
            if ((early = queue.TakeVideo()) && (earlyShown = ShowVideoFrame(early->rec)) == 1)
                m_ctx.window->PaneChanged();
            m_hasAudio = 1;
            m_audioTargetDepth = AudioTargetDepth(ReaderState().family);
            // With a target of 20 and three video frames queued plus the early one (four in all),
            // the pre-feed is 40 blocks; with ten queued it stays at 20.
            m_audioPrefeedDepth =
                queue.VideoCount() + (early ? 1 : 0) <= 4 ? 2 * m_audioTargetDepth.load()
                                                          : m_audioTargetDepth.load();
            // Sound is pre-fed at the normal speed only.
            if (m_speedQuarters.load() == SPEED_NORMAL) {
                result = FeedAudio(m_audioPrefeedDepth);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
    }
    // The exchange clears the flag as it reads it, so a pause restarts the device only once.
    if (m_audioPaused.exchange(0))
        audio.Restart();

    // Sound plays at the normal speed only; at other speeds the step paces
    // by the stamps alone and drops the audio it reads.
    const bool normalSpeed = m_speedQuarters.load() == SPEED_NORMAL;
    const bool hasAudio = m_hasAudio.load() != 0 && normalSpeed;
    // At other speeds each step empties the audio queue, so blocks read alongside the video do not
    // pile up.
    if (!normalSpeed) {
        while (queue.TakeAudio()) {
        }
    }
    uint32_t queued = audio.QueuedBuffers();
    // Tops the device back up to the pre-feed depth; with a depth of 40 and 33 buffers queued,
    // FeedAudio(7) is called.
    if (hasAudio && queued < uint32_t(m_audioPrefeedDepth))
        result = FeedAudio(int(uint32_t(m_audioPrefeedDepth) - queued));

    if (!early && queue.VideoCount() == 0) {
        int n;
        // The video queue is empty but the audio queue is already past its target. The step
        // retries in 100 ms without reading, so it does not pull in more audio.
        if (hasAudio && queue.AudioCount() > m_audioTargetDepth) {
            if (m_playing.load())
                m_ctx.clock->Restart(100);
            return FinishStep(1);
        }
        {
            std::lock_guard<std::recursive_mutex> lk(m_fileLock);
            n = m_reader->ReadRecords(1, COUNT_VIDEO, LIMIT_SECONDS);
        }
        // The clip is used up. While audio is still queued, the step ticks every 10 ms to let it
        // play out; after that, playback ends.
        if (n == 0) {
            if (hasAudio && queue.AudioCount() > 0) {
                if (m_playing.load())
                    m_ctx.clock->Restart(10);
                return FinishStep(1);
            }
            const int total = m_ctx.window->m_nTotalFrames.load();
            // The slider is sent to the total only when the reader really reached the last record,
            // not when the read stopped short of it.
            if (ReaderState().recordIndex >= uint32_t(total))
                m_ctx.window->SetPlaybackPosition(total);
            ReportCutHeaderOnce();
            ReportNothingShownOnce();
            return FinishStep(0);
        }
    }

    // The step owns the head record from here: a flush cannot free it.
    const bool shownEarly = early != nullptr;
    // Either the early frame is moved in or the head is taken here; both paths end with one owned
    // pointer that a flush cannot free.
    const QueuedRecordPtr taken = shownEarly ? std::move(early) : queue.TakeVideo();
    if (!taken)
        return FinishStep(result);
    const FRAME_RECORD& record = taken->rec;
    const int shown = shownEarly ? earlyShown : ShowVideoFrame(record);
    m_trace.shown = shown;
    m_trace.recordIndex = record.recordIndex;
    m_trace.stamp = record.stamp;
    if (m_playing.load())
        m_ctx.window->SetPlaybackPosition(int(record.recordIndex));
    // Only a frame that was really shown changes the record on screen. Result 2 (waiting for a key
    // frame, or a failed decode) leaves the pane's record as it was.
    if (shown == 1) {
        m_shownRecord = record.recordIndex;
        m_cachedOnScreen = 0;
    }
    const TIME_STAMP current = record.stamp;

    // The check failed. Both stamps are set to this frame so a later run paces from it, and
    // returning 0 without arming the clock ends this run.
    if (shown == 0) {
        m_lastStamp = current;
        m_previousStamp = current;
        return FinishStep(0);
    }

    const READER_STATE reader = ReaderState();
    const int timeMode = reader.timeMode;
    const int interval = reader.frameInterval;
    const int stampDelay = StampDiffMs(m_previousStamp.load(), current, timeMode, interval);
    int drift = 0;
    if (hasAudio) {
        // Drift is measured from the queue's next video stamp to the stamp the audio device is
        // playing, and feeds the audio correction in PacedDelayMs.
        drift = StampDiffMs(queue.VideoHeadStamp(), audio.PlayingStamp(), timeMode, interval);
        queued = audio.QueuedBuffers();
    }
    // The last argument says the pre-feed was doubled. The speed scaling is applied before
    // FinalDelayMs takes off the time this step has already spent.
    const int paced = SpeedScaledDelayMs(
        PacedDelayMs(stampDelay, hasAudio, drift, queued, m_audioPrefeedDepth > m_audioTargetDepth),
        m_speedQuarters.load());
    const int delay = FinalDelayMs(paced, stopwatch.ElapsedSeconds());
    m_trace.pacedMs = paced;
    m_previousStamp = current;
    m_lastStamp = current;
    m_trace.driftMs = drift;
    m_trace.queuedBuffers = queued;
    if (m_playing.load()) {
        m_ctx.clock->Restart(uint32_t(delay));
        m_trace.delayMs = delay;
        result = 1;
    }
    return FinishStep(result);
}

// The first load is a cheap test. The exchange lets only one caller report, even when two reach
// this point together.
void CDisplayThread::ReportUncheckedOnce()
{
    // Never waits: a step is in progress. Until the index knows every
    // frame, a later frame says it.
    if (m_uncheckedReported.load() || m_index.Building() || m_uncheckedReported.exchange(1))
        return;
    m_ctx.window->ReportUncheckedClip(int64_t(m_index.VideoCount()));
}

// Reads only the blocks the queue lacks: with n = 7 and three queued, it reads four. If nothing
// can be read, it plays what is queued, and returns 0 only when nothing is queued at all.
int CDisplayThread::FeedAudio(int n)
{
    CFrameQueue& queue = *m_ctx.queue;
    if (queue.AudioCount() < n) {
        int got;
        {
            std::lock_guard<std::recursive_mutex> lk(m_fileLock);
            got = m_reader->ReadRecords(n - queue.AudioCount(), COUNT_AUDIO, LIMIT_RECORDS);
        }
        if (got == 0) {
            if (queue.AudioCount() == 0)
                return 0;
            n = queue.AudioCount();
        }
    }
    for (int i = 0; i < n; ++i) {
        const QueuedRecordPtr block = queue.TakeAudio();
        if (!block)
            break;
        PlayAudioBlock(block->rec);
    }
    return 1;
}

// The copy is capped at AUDIO_RECORD_MAX and followed by four zero bytes. A length of 10 is
// reversed as 12 bytes, and the last two of them come from those zeros.
int CDisplayThread::PlayAudioBlock(const FRAME_RECORD& record)
{
    int codec = record.family;
    AUDIO_FORMAT_WORDS format;
    uint8_t payload[AUDIO_RECORD_MAX + 4];
    const uint32_t length = std::min<uint32_t>(record.payloadLength, AUDIO_RECORD_MAX);
    std::memcpy(payload, record.payload, length);
    std::memset(payload + length, 0, 4);
    if (record.family == 2)
        ReverseWords(payload, (length + 3) & ~3u);
    // A codec named in the header overrides the family and fills the bits and rate words;
    // otherwise the format words keep their defaults.
    const int named = CodecIdFromName(record.header.codecName);
    if (named > 0) {
        codec = named;
        format.word[1] = record.header.AudioBits();
        format.word[2] = record.header.AudioRate();
    }
    std::lock_guard<std::recursive_mutex> lk(m_fileLock);
    m_ctx.audio->PlayTimedFrame(length, payload, codec, record.stamp, format, 1);
    return 1;
}

// Wide pictures are letterboxed in place to 4:3, and the call returns the new height. When the new
// picture is narrower or shorter than the last one, the idle picture is painted first.
void CDisplayThread::PresentPicture(const PICTURE_SIZE& size, bool fallback)
{
    m_pictureShown = 1;
    int w = int(size.width), h = int(size.height);
    if (ClassifyResolution(size.width, size.height) & RESOLUTION_WIDE_MASK) {
        h = fallback ? LetterboxToFourThree(m_fallbackBuffer.get(), PICTURE_BUFFER_SIZE,
                                            PictureFormat::Bgr24, w, h)
                     : LetterboxToFourThree(m_renderBuffer.get(), PICTURE_BUFFER_SIZE,
                                            PictureFormat::Yuy2, w, h);
    }
    if (w < m_renderWidth.load() || h < m_renderHeight.load())
        m_ctx.window->PaintIdlePicture();
    m_renderWidth = w;
    m_renderHeight = h;
    m_ctx.render->RenderPicture(w, h, m_fallbackBuffer.get(), m_renderBuffer.get(), true);
}

// Returns 1 when decoded (and shown if present), 0 when the check failed with the check on, and 2
// when skipped while waiting for a key frame or after a failed decode.
int CDisplayThread::ShowVideoFrame(const FRAME_RECORD& record, bool present, int64_t cacheAs)
{
    FRAME_HEADER header = record.header;
    const uint32_t length = record.payloadLength;
    // The decoders may read up to the coded length and a little past it:
    // everything there must be zero, as after a whole clear of the buffer.
    const size_t coded = std::min<size_t>(header.codedLength, PICTURE_BUFFER_SIZE - 64);
    const size_t clean = std::min<size_t>(std::max<size_t>(length, coded) + 64, PICTURE_BUFFER_SIZE);
    std::memcpy(m_payloadBuffer.get(), record.payload, length);
    std::memset(m_payloadBuffer.get() + length, 0, clean - length);

    if (present)
        m_ctx.window->UpdateClipInfoFromRecord(header);

    // Checked when shown with the check on, and whenever the picture is
    // kept: shown again from the cache, it is judged by this result.
    const bool checkOn = m_integrityCheck.load() != 0;
    const READER_STATE reader = ReaderState();
    FrameCheck check = FrameCheck::Unchecked;
    if ((present && checkOn) || cacheAs >= 0) {
        check = CheckExportFrame(header, record.payload, length, record.checkBlock,
                                 record.checkValue, reader.keyCheckBlockSize, reader.formatVersion);
    }
    if (present && checkOn) {
        if (check == FrameCheck::Fail) {
            // The frame is not decoded, so neither are the frames that refer to it.
            m_decodingStarted = 0;
            m_ctx.window->ReportFailedCheck(ExportCheckFailure(record), int(record.recordIndex));
            return 0;
        }
        if (check == FrameCheck::Unchecked && reader.keyCheckBlockSize != 16 && reader.formatVersion < 2)
            ReportUncheckedOnce();
    }

    const int codec = PayloadCodec(header.codecName, record.family);
    const PREPARED_FRAME frame =
        m_video->PrepareExportFrame(codec, header, m_payloadBuffer.get(), coded);
    // Until a key frame has been prepared, frames are returned unread; a delta frame without its
    // reference would decode into garbage.
    if (!m_decodingStarted.load()) {
        if (!frame.key)
            return 2;
        m_decodingStarted = 1;
    }

    std::lock_guard<std::recursive_mutex> lk(m_fileLock);
    const bool fallback = m_ctx.window->m_bRenderFallback.load() == 1;
    // The fallback picture is cleared in full before each decode that uses it.
    if (fallback)
        std::memset(m_fallbackBuffer.get(), 0, PICTURE_BUFFER_SIZE);
    PICTURE_SIZE size;
    const uint32_t decoded =
        m_video->DecodeVideoFrame(m_fallbackBuffer.get(), m_renderBuffer.get(), frame.data,
                                  frame.length, codec, &size, frame.hintWidth, frame.hintHeight);
    if (!decoded) {
        m_decodingStarted = 0;
        return 2;
    }
    // The picture is cached before it is presented, along with its check result, so a later
    // PresentCached can judge it without checking again.
    if (cacheAs >= 0)
        CachePicture(cacheAs, size, fallback, header, record.recordIndex, check);
    if (present)
        PresentPicture(size, fallback);
    return 1;
}
