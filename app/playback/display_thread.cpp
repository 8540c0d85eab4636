// CDisplayThread: message loop, open and control commands, reset and close.
#include "app/playback/display_thread.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

namespace {

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

ZeroedBuffer ZeroedOrThrow(size_t size)
{
    ZeroedBuffer b = MakeZeroedBuffer(size);
    if (!b)
        throw std::bad_alloc();
    return b;
}

}  // namespace

CDisplayThread::CDisplayThread(std::unique_ptr<CVideoFrameDecoder> video)
    : m_video(std::move(video)),
      m_renderBuffer(ZeroedOrThrow(PICTURE_BUFFER_SIZE)),
      m_payloadBuffer(ZeroedOrThrow(PICTURE_BUFFER_SIZE)),
      m_fallbackBuffer(ZeroedOrThrow(PICTURE_BUFFER_SIZE)),
      m_aviVideo(ZeroedOrThrow(AVI_VIDEO_BUFFER_SIZE)),
      m_aviAudio(ZeroedOrThrow(AVI_AUDIO_BUFFER_SIZE))
{
}

CDisplayThread::~CDisplayThread()
{
    if (m_thread.joinable()) {
        Post(MSG_QUIT);
        m_thread.join();
    }
}

void CDisplayThread::AttachOwner(const DISPLAY_CONTEXT& context)
{
    m_ctx = context;
    // The reader reports to the window and queues into the window's queue.
    m_reader = std::make_unique<CExportReader>(m_ctx.window, m_ctx.queue);
    m_thread = std::thread([this] { Run(); });
}

void CDisplayThread::Post(int message, int wParam, int lParam)
{
    Message m;
    m.message = message, m.wParam = wParam, m.lParam = lParam;
    Push(std::move(m));
}

uint32_t CDisplayThread::BeginOpen()
{
    const auto lk = PumpingLock(m_pump, m_openMutex);
    return ++m_openRequested;
}

void CDisplayThread::PostOpen(int message, uint32_t open, const std::string& path)
{
    Message m;
    m.message = message;
    m.open = open;
    m.path = path;
    Push(std::move(m));
}

void CDisplayThread::Push(Message m)
{
    {
        std::lock_guard<std::mutex> lk(m_queueMutex);
        m_messages.push_back(std::move(m));
        ++m_posted;
    }
    m_queueCv.notify_one();
}

void CDisplayThread::Join()
{
    if (!m_thread.joinable())
        return;
    while (!m_ended.load())
        PumpingSleep(m_pump, 10);
    m_thread.join();
}

void CDisplayThread::SetStepObserver(std::function<void(const STEP_TRACE&)> observer)
{
    std::lock_guard<std::mutex> lk(m_observerMutex);
    m_observer = std::move(observer);
}

int CDisplayThread::FinishStep(int result)
{
    m_trace.result = result;
    std::lock_guard<std::mutex> lk(m_observerMutex);
    if (m_observer)
        m_observer(m_trace);
    return result;
}

void CDisplayThread::Run()
{
    for (;;) {
        Message m;
        {
            std::unique_lock<std::mutex> lk(m_queueMutex);
            m_queueCv.wait(lk, [this] { return !m_messages.empty(); });
            m = std::move(m_messages.front());
            m_messages.pop_front();
        }
        switch (m.message) {
        case MSG_OPEN_EXPORT:
        case MSG_OPEN_AVI:
            OnOpen(m);
            break;
        case MSG_CONTROL:
            OnControl(m.wParam, m.lParam);
            break;
        case MSG_QUIT:
            ExitInstance();
            ++m_handled;
            m_ended = true;
            return;
        default:
            break;
        }
        ++m_handled;
    }
}

void CDisplayThread::ReportInvalid(const std::string& detail) { m_ctx.window->ReportInvalidFile(detail); }

void CDisplayThread::ReportCutHeaderOnce()
{
    size_t cut;
    {
        std::lock_guard<std::recursive_mutex> lk(m_fileLock);
        cut = m_reader->CutHeaderBytes();
    }
    if (cut && !m_cutHeaderReported.exchange(1))
        m_ctx.window->ReportCutHeader(cut);
}

void CDisplayThread::OnOpen(const Message& m)
{
    // Held until the clip has started: a later open is asked for either
    // before (and this one is passed over) or after, and then the window
    // closes this clip before it posts the next.
    std::lock_guard<std::mutex> lk(m_openMutex);
    if (m.open != m_openRequested)
        return;  // a later open follows in the queue
    m_pictureShown = 0;
    m_nothingShownReported = 0;
    if (m.message == MSG_OPEN_AVI)
        OnOpenAvi(m.path);
    else
        OnOpenExport(m.path);
}

void CDisplayThread::ReportEmptyClip()
{
    m_playing = 0;
    m_ctx.window->ShowFileName();
    m_ctx.window->ShowPlaybackNotice(
        m_ctx.window->GetString("MESSAGE", "EMPTYCLIP", "This clip holds no frames."), NOTICE_STOP);
}

void CDisplayThread::OnOpenExport(const std::string& path)
{
    m_cache.Clear();
    ForgetStreamHeaders();
    m_uncheckedReported = 0;
    m_cutHeaderReported = 0;
    m_ctx.window->EnableWatermarkCheck(true);
    m_ctx.window->m_nTotalFrames = 0;
    bool ok;
    {
        std::lock_guard<std::recursive_mutex> lk(m_fileLock);
        ok = m_reader->Open(path);  // reports an invalid file itself
    }
    if (!ok) {
        // Nothing of the clip before stays usable: no path, a blank panel.
        m_clipMode = CLIP_NONE;
        m_playing = 0;
        m_ctx.window->SetClipPath("");
        m_ctx.window->ShowFileName();
        return;
    }
    m_clipMode = CLIP_EXPORT;
    m_playing = 1;
    bool empty;
    {
        std::lock_guard<std::recursive_mutex> lk(m_fileLock);
        // Nothing after the file header, whatever count the header announces.
        empty = m_reader->Position() >= m_reader->FileSize();
    }
    if (empty) {
        ReportEmptyClip();
        return;
    }
    RestartIndex();
    m_ctx.clock->Stop();
    StartPlaying(1);
}

void CDisplayThread::StartPlaying(uint32_t delayMs)
{
    // The run first: a step that sees playing set also sees its run.
    ++m_playRun;
    m_playing = 1;
    m_ctx.clock->Restart(delayMs);
}

void CDisplayThread::Rewind()
{
    if (m_clipMode.load() == CLIP_AVI)
        SeekAvi(0);
    if (m_clipMode.load() == CLIP_EXPORT) {
        std::lock_guard<std::recursive_mutex> lk(m_fileLock);
        m_reader->Rewind();  // does nothing when no file is open
    }
}

void CDisplayThread::OnControl(int code, int argument)
{
    switch (code) {
    case CONTROL_PLAY:
        if (m_clipMode.load() == CLIP_EXPORT || m_clipMode.load() == CLIP_AVI) {
            // After a picture of the step cache, the decoder catches up with
            // the frame on screen first, so play goes on from the next one.
            if (m_cachedOnScreen.load() && !m_playing.load()) {
                const int64_t shown = ShownVideoFrame();
                if (shown >= 0 && m_clipMode.load() == CLIP_EXPORT)
                    ExactSeekExport(shown, false);
                else if (shown >= 0)
                    ExactSeekAvi(shown, false);
            }
            StartPlaying(1);
        }
        break;
    case CONTROL_STEP_ENDED:
        // Void when playback was started again after the step began (a
        // seek or Play handled while it ran): the pause would stop that.
        if (uint32_t(argument) == m_playRun.load())
            OnControl(CONTROL_PAUSE, 0);
        break;
    case CONTROL_PAUSE:
        m_ctx.clock->Stop();
        RepaintHeldPicture();
        if (m_playing.load() && m_clipMode.load() == CLIP_EXPORT) {
            m_ctx.audio->Pause();
            m_audioPaused = 1;
        }
        m_playing = 0;
        break;
    case CONTROL_STOP:
        ResetPlayback();
        Rewind();
        DropHeldPicture();
        m_transportHandled = uint32_t(argument);
        break;
    case CONTROL_FIRST: {
        const uint32_t onScreen = m_shownRecord.load();
        ResetPlayback();
        Rewind();
        // The first picture and its time on screen; play goes on after it.
        // The window has set the slider and the buttons itself.
        m_commandSetsSlider = 1;
        bool shown = false;
        if (m_clipMode.load() == CLIP_EXPORT)
            shown = ExactSeekExport(0, true);
        else if (m_clipMode.load() == CLIP_AVI)
            shown = ExactSeekAvi(0, true);
        m_commandSetsSlider = 0;
        if (!shown)
            KeepPictureOnScreen(onScreen);  // a failed check leaves the pane as it was
        m_transportHandled = uint32_t(argument);
        break;
    }
    case CONTROL_LAST: {
        const uint32_t onScreen = m_shownRecord.load();
        ResetPlayback();
        // The last picture and its time on screen; the slider stays at the
        // end, where the window has put it.
        const int total = m_ctx.window->m_nTotalFrames.load();
        bool shown = false;
        m_commandSetsSlider = 1;
        if (m_clipMode.load() == CLIP_AVI && total > 0)
            shown = ExactSeekAvi(total - 1, true);
        else if (m_clipMode.load() == CLIP_EXPORT)
            shown = ExactSeekExport(INT64_MAX - 1, true);
        m_commandSetsSlider = 0;
        if (!shown)
            KeepPictureOnScreen(onScreen);
        if (!shown && m_clipMode.load() == CLIP_EXPORT) {
            std::lock_guard<std::recursive_mutex> lk(m_fileLock);
            m_reader->SeekToEnd();
        }
        m_transportHandled = uint32_t(argument);
        break;
    }
    case CONTROL_SEEK: {
        ResetPlayback();
        if (m_clipMode.load() == CLIP_AVI) {
            SeekAvi(uint32_t(std::max(argument, 0)));
            StartPlaying(10);
            break;
        }
        // With the record index ready this far, the reader goes straight to
        // the record the header walk would reach, with no notice and no wait.
        uint64_t offset = 0;
        bool beyond = false;
        const bool indexed = argument >= 0 && m_seekUsesIndex.load() &&
                             m_index.PositionAfter(uint64_t(argument), &offset, &beyond);
        bool ok = false;
        {
            std::lock_guard<std::recursive_mutex> lk(m_fileLock);
            m_reader->SetRecordIndex(uint32_t(argument));
            if (m_clipMode.load() != CLIP_EXPORT || !m_reader->IsOpen())
                break;
            if (indexed)
                ok = m_reader->SeekToOffset(offset);
            else if (!beyond)
                m_reader->Rewind();
        }
        if (!indexed && !beyond) {
            m_ctx.window->ShowSearching(true);
            SleepMs(100);
            {
                std::lock_guard<std::recursive_mutex> lk(m_fileLock);
                ok = argument >= 0 && m_reader->SkipRecords(argument);
            }
            m_ctx.window->ShowSearching(false);
        }
        if (!ok) {
            std::string detail;
            {
                std::lock_guard<std::recursive_mutex> lk(m_fileLock);
                detail = m_reader->ErrorDetail();
            }
            ReportInvalid(detail);
            break;
        }
        StartPlaying(1);
        break;
    }
    case CONTROL_CHECK_ON:
        m_integrityCheck = 1;
        break;
    case CONTROL_CHECK_OFF:
        m_integrityCheck = 0;
        break;
    case CONTROL_REPAINT:
        RepaintHeldPicture();
        break;
    default:
        OnNavigation(code, argument);
        break;
    }
}

void CDisplayThread::ResetPlayback()
{
    m_playing = 0;
    m_audioPaused = 0;
    m_ctx.clock->Stop();
    m_ctx.queue->Flush();
    m_ctx.audio->ResetOutput(8000, 16, true);
    m_previousStamp = TIME_STAMP{};
    m_lastStamp = TIME_STAMP{};
    {
        const auto lk = PumpingLock(m_pump, m_fileLock);
        m_reader->Reset();
        m_aviAssembly.Clear();
    }
    m_aviAudioWritten = 0;
    m_decodingStarted = 0;
    m_shownRecord = 0;
    m_cachedOnScreen = 0;
    m_video->Resync(0);
}

void CDisplayThread::CloseClip()
{
    m_video->Resync(1);
    ResetPlayback();
    m_clipMode = CLIP_NONE;
    m_index.Cancel();
    {
        const auto lk = PumpingLock(m_pump, m_fileLock);
        m_reader->Close();
        m_avi.Close();
    }
    m_hasAudio = 0;
    m_audioTargetDepth = 0;
    m_audioPrefeedDepth = 0;
    DropHeldPicture();
}

void CDisplayThread::DropHeldPicture()
{
    if (m_ctx.render->HasHeldPicture()) {
        m_ctx.render->DropHeldPicture();
        m_decodingStarted = 0;
    }
}

void CDisplayThread::RepaintHeldPicture()
{
    const auto lk = PumpingLock(m_pump, m_fileLock);
    m_ctx.render->RepaintHeldPicture();
}

void CDisplayThread::ExitInstance()
{
    m_index.Cancel();
    std::lock_guard<std::recursive_mutex> lk(m_fileLock);
    m_playing = 0;
    m_ctx.clock->Stop();
    m_reader->Close();
    m_avi.Close();
    m_ctx.audio->ResetOutput(8000, 16, false);
}
