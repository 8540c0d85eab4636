// Frame-exact navigation: exact seek (decode from the key frame before the
// target, show only the target), stepping one frame forward or back while
// paused with the pictures of the current group cached, going to a
// recording time, and the playback speed. Runs on the playback thread.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "app/clipfiles/avi_frame.h"
#include "app/playback/display_thread.h"
#include "app/playback/key_picture.h"

namespace {

// How long navigation waits for the background index to reach a frame.
constexpr int kIndexWaitMs = 10000;
// The same for naming a frame that failed its check.
constexpr int kFailureIndexWaitMs = 1000;
// Records an exact seek or a step reads at most to find one video record.
constexpr int kReadAttempts = 64;
// AVI frames read back at most to find a key frame (a minute at 25/s);
// beyond that the exact seek decodes from the first frame.
constexpr int64_t kAviKeySearch = 1500;

}  // namespace

int64_t CDisplayThread::VideoFrameCount() const
{
    if (m_clipMode.load() == CLIP_AVI)
        return m_ctx.window ? m_ctx.window->m_nTotalFrames.load() : 0;
    return int64_t(m_index.VideoCount());
}

bool CDisplayThread::VideoTimeRange(uint32_t* first, uint32_t* last) const
{
    const uint64_t count = m_index.VideoCount();
    uint64_t r0 = 0, r1 = 0;
    RECORD_ENTRY e0{}, e1{};
    if (count == 0 || !m_index.VideoRecord(0, &r0) || !m_index.VideoRecord(count - 1, &r1) ||
        !m_index.Entry(r0, &e0) || !m_index.Entry(r1, &e1))
        return false;
    *first = std::min(e0.time, e1.time);
    *last = std::max(e0.time, e1.time);
    return true;
}

void CDisplayThread::RestartIndex()
{
    RECORD_LAYOUT layout;
    std::string path;
    {
        std::lock_guard<std::recursive_mutex> lk(m_fileLock);
        if (!m_reader->IsOpen())
            return;
        layout = m_reader->Layout();
    }
    path = m_ctx.window->ClipPath();
    m_index.Start(path, layout);
}

bool CDisplayThread::WaitForIndex(uint64_t videoFrames)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kIndexWaitMs);
    while (m_index.VideoCount() < videoFrames && m_index.Building()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return m_index.VideoCount() >= videoFrames;
}

int64_t CDisplayThread::ShownVideoFrame(bool wait)
{
    const uint32_t record = m_shownRecord.load();
    if (record == 0)
        return -1;
    if (m_clipMode.load() == CLIP_AVI)
        return int64_t(record) - 1;
    return VideoFrameOfRecord(record, wait ? kIndexWaitMs : 0);
}

FAILED_CHECK CDisplayThread::ExportCheckFailure(const FRAME_RECORD& record)
{
    FAILED_CHECK failed;
    // A step or a navigation is in progress here, which a command of the
    // window's may be waiting for: the index gets a short while only.
    failed.frame = VideoFrameOfRecord(record.recordIndex, kFailureIndexWaitMs);
    failed.time = int64_t(record.header.time);
    failed.hasTime = true;
    if (failed.frame < 0)
        return failed;
    // Decoding waits for the next key frame: the frames before it are not shown.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFailureIndexWaitMs);
    int64_t key = m_index.KeyFrameAtOrAfter(uint64_t(failed.frame) + 1);
    while (key < 0 && m_index.Building() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        key = m_index.KeyFrameAtOrAfter(uint64_t(failed.frame) + 1);
    }
    if (key < 0 && m_index.Complete())
        key = int64_t(m_index.VideoCount());
    failed.hiddenUntil = key > failed.frame ? key - 1 : -1;
    return failed;
}

int64_t CDisplayThread::VideoFrameOfRecord(uint32_t record, int waitMs)
{
    if (record == 0)
        return -1;
    // The index may still be on its way to the record.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (m_index.RecordCount() < record && m_index.Building()) {
        if (waitMs <= 0 || std::chrono::steady_clock::now() > end)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return m_index.VideoFrameOfRecord(record - 1);
}

bool CDisplayThread::PauseForNavigation()
{
    const bool wasPlaying = m_playing.load() != 0;
    m_ctx.clock->Stop();
    if (wasPlaying && m_clipMode.load() == CLIP_EXPORT && m_speedQuarters.load() == SPEED_NORMAL) {
        m_ctx.audio->Pause();
        m_audioPaused = 1;
    }
    m_playing = 0;
    return wasPlaying;
}

void CDisplayThread::BeginNavigation()
{
    // Marked as a step in progress: a flush waits for it, and no clock step
    // (stopped above, playing 0) runs beside it.
    CPlayerWindow& w = *m_ctx.window;
    for (;;) {
        {
            std::lock_guard<std::mutex> gate(w.m_stepGate);
            if (w.m_nStepInProgress.load() == 0) {
                w.m_nStepInProgress = 1;
                return;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void CDisplayThread::EndNavigation()
{
    m_ctx.window->m_nStepInProgress = 0;
    m_ctx.window->PaneChanged();
}

void CDisplayThread::DropAudioBefore(const TIME_STAMP& stamp)
{
    // Audio blocks behind the picture on screen will not be played.
    const READER_STATE reader = ReaderState();
    while (const FRAME_RECORD* a = m_ctx.queue->PeekAudio()) {
        if (StampDiffMs(a->stamp, stamp, reader.timeMode, reader.frameInterval) <= 0)
            return;
        m_ctx.queue->PopAudio();
    }
}

QueuedRecordPtr CDisplayThread::NextVideoRecord()
{
    for (int i = 0; i < kReadAttempts; ++i) {
        if (QueuedRecordPtr r = m_ctx.queue->TakeVideo())
            return r;
        int n;
        {
            std::lock_guard<std::recursive_mutex> lk(m_fileLock);
            n = m_reader->ReadRecords(1, COUNT_VIDEO, LIMIT_RECORDS);
        }
        if (n == 0 && m_ctx.queue->VideoCount() == 0)
            return nullptr;
    }
    return nullptr;
}

void CDisplayThread::CachePicture(int64_t frame, const PICTURE_SIZE& size, bool fallback,
                                  const FRAME_HEADER& header, uint32_t recordIndex,
                                  FrameCheck check, const AVI_FRAME_INFO* aviInfo)
{
    // Called with the file lock held, after a decode and before any
    // letterboxing.
    const PictureFormat format = fallback ? PictureFormat::Bgr24 : PictureFormat::Yuy2;
    const size_t bytes = PictureBytes(format, int(size.width), int(size.height));
    if (bytes == 0 || bytes > PICTURE_BUFFER_SIZE)
        return;
    CACHED_PICTURE meta;
    meta.frame = frame;
    meta.width = size.width;
    meta.height = size.height;
    meta.fallback = fallback;
    meta.header = header;
    meta.recordIndex = recordIndex;
    meta.check = check;
    meta.hasAviInfo = aviInfo != nullptr;
    if (aviInfo)
        meta.aviInfo = *aviInfo;
    m_cache.Put(meta, fallback ? m_fallbackBuffer.get() : m_renderBuffer.get(), bytes);
}

int CDisplayThread::PresentCached(int64_t frame)
{
    const CACHED_PICTURE* p = m_cache.Find(frame);
    const bool fallback = m_ctx.window->m_bRenderFallback.load() == 1;
    if (!p || p->fallback != fallback)
        return -1;
    // As when it was first read: a picture whose check fails is not shown.
    if (m_integrityCheck.load() && p->check == FrameCheck::Fail) {
        FAILED_CHECK failed;
        failed.frame = p->frame;
        failed.hasTime = m_clipMode.load() == CLIP_EXPORT || p->hasAviInfo;
        failed.time = m_clipMode.load() == CLIP_EXPORT ? int64_t(p->header.time)
                      : p->hasAviInfo                 ? int64_t(p->aviInfo.time)
                                                      : 0;
        m_ctx.window->ReportFailedCheck(failed, int(m_clipMode.load() == CLIP_AVI ? p->recordIndex - 1
                                                                                   : p->recordIndex));
        return 0;
    }
    FRAME_HEADER header = p->header;
    if (m_clipMode.load() == CLIP_EXPORT)
        m_ctx.window->UpdateClipInfoFromRecord(header);
    else if (p->hasAviInfo)
        m_ctx.window->UpdateClipInfo(p->aviInfo);
    {
        std::lock_guard<std::recursive_mutex> lk(m_fileLock);
        std::memcpy(fallback ? m_fallbackBuffer.get() : m_renderBuffer.get(), p->bytes.data(),
                    p->bytes.size());
        PresentPicture(PICTURE_SIZE{p->width, p->height}, fallback);
    }
    m_shownRecord = p->recordIndex;
    m_cachedOnScreen = 1;
    if (!m_commandSetsSlider.load())
        m_ctx.window->SetPlaybackPosition(int(m_clipMode.load() == CLIP_AVI ? p->recordIndex - 1
                                                                            : p->recordIndex));
    return 1;
}

void CDisplayThread::KeepPictureOnScreen(uint32_t record)
{
    // The target was not shown (its check failed, or it gave no picture):
    // the pane keeps the picture of record, and the decoder stands elsewhere.
    m_shownRecord = record;
    m_cachedOnScreen = record != 0 ? 1 : 0;
}

bool CDisplayThread::ExactSeekExport(int64_t frame, bool present, bool cache)
{
    {
        std::lock_guard<std::recursive_mutex> lk(m_fileLock);
        if (m_clipMode.load() != CLIP_EXPORT || !m_reader->IsOpen())
            return false;
    }
    if (frame < 0)
        frame = 0;
    WaitForIndex(uint64_t(frame) + 1);
    const int64_t count = int64_t(m_index.VideoCount());
    if (count == 0)
        return false;
    if (frame >= count)
        frame = count - 1;
    int64_t key = m_index.KeyFrameAtOrBefore(uint64_t(frame));
    if (key < 0)
        key = 0;
    uint64_t record = 0, offset = 0;
    if (!m_index.VideoRecord(uint64_t(key), &record) || !m_index.PositionAfter(record, &offset))
        return false;

    PauseForNavigation();
    const uint32_t onScreen = m_shownRecord.load();
    const TIME_STAMP none{};
    ResetPlayback();
    BeginNavigation();
    PrimeStreamHeaders(key);
    bool ok;
    {
        std::lock_guard<std::recursive_mutex> lk(m_fileLock);
        ok = m_reader->SeekToOffset(offset);
        m_reader->SetRecordIndex(uint32_t(record));
    }
    m_cache.BeginGroup(key);
    int shown = -1;
    TIME_STAMP stamp = none;
    uint32_t recordIndex = 0;
    for (int64_t v = key; ok && v <= frame; ++v) {
        const QueuedRecordPtr r = NextVideoRecord();
        if (!r)
            break;
        const bool last = v == frame;
        shown = ShowVideoFrame(r->rec, present && last, cache || last ? v : -1);
        stamp = r->rec.stamp;
        recordIndex = r->rec.recordIndex;
        if (shown == 0)
            break;  // integrity failure: the notice pauses
    }
    // Audio read on the way is behind the picture; play reads on from here.
    while (m_ctx.queue->TakeAudio()) {
    }
    if (shown >= 0) {
        m_previousStamp = stamp;
        m_lastStamp = stamp;
    }
    if (shown == 1 || (shown >= 0 && !present)) {
        m_shownRecord = recordIndex;
        m_cachedOnScreen = 0;
        if (present && !m_commandSetsSlider.load())
            m_ctx.window->SetPlaybackPosition(int(recordIndex));
    } else if (present) {
        KeepPictureOnScreen(onScreen);
    }
    EndNavigation();
    return shown == 1;
}

void CDisplayThread::StepFrame(int direction)
{
    const int mode = m_clipMode.load();
    if (mode == CLIP_EXPORT) {
        std::lock_guard<std::recursive_mutex> lk(m_fileLock);
        if (!m_reader->IsOpen())
            return;
    } else if (mode != CLIP_AVI) {
        return;
    }
    PauseForNavigation();
    const int64_t shown = ShownVideoFrame();
    // Back, or forward while a cached picture is on screen (the decoder
    // stands elsewhere): the picture from the cache, else an exact seek.
    if (direction < 0 || (m_cachedOnScreen.load() && shown >= 0)) {
        const int64_t target = shown + (direction < 0 ? -1 : 1);
        if (target < 0)
            return;
        BeginNavigation();
        const int cached = PresentCached(target);
        EndNavigation();
        if (cached < 0 && mode == CLIP_EXPORT)
            ExactSeekExport(target, true, true);
        else if (cached < 0)
            ExactSeekAvi(target, true);
        return;
    }
    // The decoder holds the frame on screen: decode the next one.
    BeginNavigation();
    if (mode == CLIP_EXPORT)
        StepExportForward();
    else if (ShowAviFrame(true, int64_t(AviNextFrame())) == 1)
        m_ctx.window->SetPlaybackPosition(int(m_shownRecord.load() - 1));
    EndNavigation();
}

void CDisplayThread::StepExportForward()
{
    for (int i = 0; i < kReadAttempts; ++i) {
        const QueuedRecordPtr r = NextVideoRecord();
        if (!r)
            return;
        const uint32_t recordIndex = r->rec.recordIndex;
        int64_t v = -1;
        if (m_index.RecordCount() >= recordIndex)
            v = m_index.VideoFrameOfRecord(recordIndex - 1);
        if (v >= 0)
            m_cache.BeginGroup(m_index.KeyFrameAtOrBefore(uint64_t(v)));
        const int shown = ShowVideoFrame(r->rec, true, v);
        if (shown == 2)
            continue;  // no key frame yet
        if (shown == 1) {
            m_previousStamp = r->rec.stamp;
            m_lastStamp = r->rec.stamp;
            m_shownRecord = recordIndex;
            m_cachedOnScreen = 0;
            m_ctx.window->SetPlaybackPosition(int(recordIndex));
            DropAudioBefore(r->rec.stamp);
        }
        return;
    }
}

bool CDisplayThread::ReadAviChunk(FrameCheck* check, AVI_PREPARED_FRAME* frame, AviFramePrep* prep)
{
    // One frame chunk at the reader's next index, without its audio.
    size_t videoSize = AVI_VIDEO_BUFFER_SIZE - 64;
    size_t audioSize = 0;
    uint32_t duration = 0;
    {
        std::lock_guard<std::recursive_mutex> lk(m_fileLock);
        if (!m_avi.ReadFrame(m_aviVideo.get(), &videoSize, nullptr, &audioSize, &duration))
            return false;
    }
    uint8_t* chunk = m_aviVideo.get();
    std::memset(chunk + videoSize, 0, 64);
    const int variant = m_aviVariant.load();
    const uint32_t checkBlockSize = m_aviCheckBlockSize.load();
    if (check) {
        // Before the preparation, which may reorder the checked bytes.
        AVI_FRAME_CHUNK parsed;
        *check = ParseAviFrameChunk(chunk, videoSize, variant, checkBlockSize, &parsed)
                     ? CheckAviFrame(chunk, parsed)
                     : FrameCheck::Unchecked;
    }
    *prep = PrepareAviFrame(chunk, videoSize, variant, checkBlockSize, false, frame);
    return true;
}

int64_t CDisplayThread::AviKeyFrameAtOrBefore(int64_t frame)
{
    for (int64_t f = frame; f >= 0 && frame - f < kAviKeySearch; --f) {
        SeekAvi(uint32_t(f));
        AVI_PREPARED_FRAME chunk;
        AviFramePrep prep;
        if (!ReadAviChunk(nullptr, &chunk, &prep))
            continue;
        if (prep == AviFramePrep::Ready && IsKeyPicture(chunk.codec, chunk.picture, chunk.length))
            return f;
    }
    return 0;  // none near: decode from the start
}

int CDisplayThread::ShowAviFrame(bool present, int64_t cacheAs)
{
    const uint32_t idx = AviNextFrame();
    AVI_PREPARED_FRAME frame;
    AviFramePrep prep;
    // Checked when shown with the check on, and whenever the picture is kept.
    const bool checkOn = m_integrityCheck.load() != 0;
    FrameCheck check = FrameCheck::Unchecked;
    if (!ReadAviChunk((present && checkOn) || cacheAs >= 0 ? &check : nullptr, &frame, &prep))
        return -1;
    if (present && checkOn && check == FrameCheck::Fail) {
        m_ctx.window->ReportFailedCheck(AviCheckFailure(idx, frame), int(std::min<uint32_t>(idx, INT32_MAX)));
        return 0;
    }
    if (prep != AviFramePrep::Ready)
        return 2;
    if (present && frame.parsed.hasInfo)
        m_ctx.window->UpdateClipInfo(frame.parsed.info);
    std::lock_guard<std::recursive_mutex> lk(m_fileLock);
    const bool fallback = m_ctx.window->m_bRenderFallback.load() == 1;
    if (fallback)
        std::memset(m_fallbackBuffer.get(), 0, PICTURE_BUFFER_SIZE);
    PICTURE_SIZE size;
    if (!m_video->DecodeVideoFrame(m_fallbackBuffer.get(), m_renderBuffer.get(), frame.picture,
                                   frame.length, frame.codec, &size, 0, 0))
        return 2;
    if (cacheAs >= 0)
        CachePicture(cacheAs, size, fallback, FRAME_HEADER{}, idx + 1, check,
                     frame.parsed.hasInfo ? &frame.parsed.info : nullptr);
    if (present) {
        PresentPicture(size, fallback);
        m_shownRecord = idx + 1;
        m_cachedOnScreen = 0;
    }
    return 1;
}

bool CDisplayThread::ExactSeekAvi(int64_t frame, bool present)
{
    // The AVI step decodes every chunk in order: decoding from the key frame
    // found before the target (by reading back through the chunks) gives
    // its exact picture.
    const int64_t total = m_ctx.window->m_nTotalFrames.load();
    if (m_clipMode.load() != CLIP_AVI || total <= 0)
        return false;
    frame = std::clamp<int64_t>(frame, 0, total - 1);
    PauseForNavigation();
    const uint32_t onScreen = m_shownRecord.load();
    ResetPlayback();
    BeginNavigation();
    const int64_t key = AviKeyFrameAtOrBefore(frame);
    PrimeAviStreamHeaders(key);
    SeekAvi(uint32_t(key));
    m_cache.BeginGroup(key);
    int64_t lastPicture = -1;
    while (int64_t(AviNextFrame()) <= frame) {
        // Empty chunks are passed over by the reader: a target without a
        // picture of its own shows the last picture before it.
        const uint32_t idx = AviNextFrame();
        const int r = ShowAviFrame(false, int64_t(idx));
        if (r <= 0)
            break;
        if (r == 1)
            lastPicture = int64_t(idx);
    }
    // The picture shown is judged by its own check, from the cache.
    bool ok = lastPicture >= 0;
    if (ok && present)
        ok = PresentCached(lastPicture) == 1;
    if (ok) {
        m_shownRecord = uint32_t(lastPicture + 1);
        m_cachedOnScreen = 0;
    } else if (present) {
        KeepPictureOnScreen(onScreen);
    } else {
        m_cachedOnScreen = 0;
    }
    EndNavigation();
    return ok;
}

void CDisplayThread::SetSpeed(int quarters)
{
    if (!IsPlaybackSpeed(quarters) || quarters == m_speedQuarters.load())
        return;
    m_speedQuarters = quarters;
    // Away from the normal speed the sound stops at once.
    if (quarters != SPEED_NORMAL)
        m_ctx.audio->ResetOutput(8000, 16, true);
}

void CDisplayThread::OnNavigation(int code, int argument)
{
    const int mode = m_clipMode.load();
    switch (code) {
    case CONTROL_EXACT_SEEK:
    case CONTROL_GO_TO_TIME: {
        if (mode != CLIP_EXPORT && mode != CLIP_AVI)
            break;
        int64_t frame = argument;
        if (code == CONTROL_GO_TO_TIME) {
            if (mode != CLIP_EXPORT)
                break;
            WaitForIndex(UINT64_MAX);
            // A time outside the clip is said, not taken as its nearest end.
            uint32_t first = 0, last = 0;
            if (!VideoTimeRange(&first, &last))
                break;
            if (uint32_t(argument) < first || uint32_t(argument) > last) {
                m_ctx.window->ReportTimeOutside(first, last);
                break;
            }
            frame = m_index.VideoFrameAtTime(uint32_t(argument));
            if (frame < 0)
                break;
        }
        const bool wasPlaying = m_playing.load() != 0;
        const bool ok = mode == CLIP_EXPORT ? ExactSeekExport(frame, true) : ExactSeekAvi(frame, true);
        if (ok && wasPlaying)
            StartPlaying(1);
        break;
    }
    case CONTROL_STEP_FORWARD:
    case CONTROL_STEP_BACK:
        StepFrame(code == CONTROL_STEP_FORWARD ? 1 : -1);
        break;
    case CONTROL_SET_SPEED:
        SetSpeed(argument);
        break;
    default:
        break;
    }
}
