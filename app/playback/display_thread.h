// CDisplayThread: the playback worker. Its own thread takes the open and
// control messages one at a time; the playback steps run on the clock's
// thread against the same state, kept apart by the file lock and the
// step-in-progress flag. Owns the clip reader, the video decoders and the
// picture and payload buffers.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/clipfiles/avi_frame.h"
#include "app/clipfiles/avi_reader.h"
#include "app/clipfiles/export_reader.h"
#include "app/audio/audio_sink.h"
#include "app/audio/avi_audio.h"
#include "app/clipfiles/record_index.h"
#include "app/playback/frame_queue.h"
#include "app/playback/picture_cache.h"
#include "app/playback/playback_clock.h"
#include "app/playback/player_window.h"
#include "app/playback/thread_messages.h"
#include "app/playback/wait_pump.h"
#include "app/render/render_path.h"
#include "app/video/video_frame_decoder.h"
#include "common/zeroed_buffer.h"

// The AVI clip's frame and audio buffers.
inline constexpr size_t AVI_VIDEO_BUFFER_SIZE = 4718593;
inline constexpr size_t AVI_AUDIO_BUFFER_SIZE = 64001;

// What the thread uses of its owner; every pointer outlives the thread.
struct DISPLAY_CONTEXT {
    CPlayerWindow* window = nullptr;
    CPlaybackClock* clock = nullptr;
    CFrameQueue* queue = nullptr;
    CAudioSink* audio = nullptr;
    CRenderPath* render = nullptr;
};

// One line of the step trace.
struct STEP_TRACE {
    uint32_t recordIndex = 0;
    TIME_STAMP stamp;
    int pacedMs = -1;    // the delay before the step's own time was subtracted
    int delayMs = -1;    // the delay armed, -1 when none
    int driftMs = 0;
    uint32_t queuedBuffers = 0;
    int shown = -1;      // ShowVideoFrame's result, -1 when no frame was taken
    int result = 0;
};

class CDisplayThread {
public:
    explicit CDisplayThread(std::unique_ptr<CVideoFrameDecoder> video);
    virtual ~CDisplayThread();
    CDisplayThread(const CDisplayThread&) = delete;
    CDisplayThread& operator=(const CDisplayThread&) = delete;

    // Stores the owner's parts, makes the reader and starts the thread.
    void AttachOwner(const DISPLAY_CONTEXT& context);
    // Posts a message; handled in order on the thread.
    void Post(int message, int wParam = 0, int lParam = 0);
    // Opens: the window asks for one (before it closes the clip on screen),
    // then posts it with the clip's path (MSG_OPEN_EXPORT or MSG_OPEN_AVI).
    // Only the open asked for last is carried out: an earlier one still
    // queued is passed over, and one under way finishes before the next is
    // asked for. BeginOpen pumps while an open is under way.
    uint32_t BeginOpen();
    void PostOpen(int message, uint32_t open, const std::string& path);
    // Every message posted so far has been handled (tests, the headless tool).
    bool Idle() const { return m_handled.load() == m_posted.load(); }
    // Waits until the thread has ended (after MSG_QUIT), pumping.
    void Join();
    // Set before AttachOwner: the window's pump, used where the window's
    // thread waits here (the file lock, Join).
    void SetPump(WaitPump pump) { m_pump = std::move(pump); }

    // Called directly by the window.
    virtual void CloseClip();
    void ResetPlayback();
    void DropHeldPicture();
    void RepaintHeldPicture();

    // The steps, run by the clock callback with step-in-progress set.
    int ExportStep();
    int AviStep();

    bool Playing() const { return m_playing.load() != 0; }
    // Counted up each time playback starts (an open, Play, a seek that plays
    // on): a step that ends playback reports the run it began in.
    uint32_t PlayRun() const { return m_playRun.load(); }
    // The transport generation of the last Stop, First or End handled here
    // (the window's count, passed with the command).
    uint32_t TransportHandled() const { return m_transportHandled.load(); }
    int ClipMode() const { return m_clipMode.load(); }
    bool IntegrityCheckOn() const { return m_integrityCheck.load() != 0; }
    uint32_t RecordIndex() { return ReaderState().recordIndex; }

    // The reader's clip state, read under the file lock.
    struct READER_STATE {
        int family, timeMode, frameInterval, keyCheckBlockSize, formatVersion;
        uint32_t recordIndex;
    };
    READER_STATE ReaderState();
    // The AVI clip's next frame index (under the file lock).
    uint32_t AviNextFrame();

    // The record index of the open export clip (built in the background).
    const CRecordIndex& Index() const { return m_index; }
    // Whether the slider's seek may use the record index (benchmarks turn it
    // off to time the header walk).
    void SetSeekUsesIndex(bool use) { m_seekUsesIndex = use ? 1 : 0; }
    // Playback speed in quarters (SPEED_NORMAL is 4).
    int SpeedQuarters() const { return m_speedQuarters.load(); }
    // Video frames of the clip as far as known: the index's count for an
    // export clip, the frame count for an AVI clip.
    int64_t VideoFrameCount() const;
    // The open AVI clip's stream time from its first to its last video
    // frame in ms (0 for an export clip or one frame).
    int64_t AviSpanMs() const { return m_aviSpanMs.load(); }
    // The video frame on screen (0-based), -1 when none or not known yet.
    // Waits up to 10 s for the index to reach it, unless wait is false.
    int64_t ShownVideoFrame(bool wait = true);
    // The export clip's video frame of a 1-based record index, waiting a
    // while for the index; -1 when none or not known.
    int64_t VideoFrameOfRecord(uint32_t record, int waitMs);

    // Told about every step, after it ran (headless tracing).
    void SetStepObserver(std::function<void(const STEP_TRACE&)> observer);

    CVideoFrameDecoder& Video() { return *m_video; }
    std::recursive_mutex& FileLock() { return m_fileLock; }

private:
    struct Message {
        int message = 0, wParam = 0, lParam = 0;
        uint32_t open = 0;  // the open's number (BeginOpen)
        std::string path;   // the open's clip
    };
    void Push(Message m);
    void Run();
    void OnOpen(const Message& m);
    void OnOpenExport(const std::string& path);
    void OnOpenAvi(const std::string& path);
    void SeekAvi(uint32_t frame);
    void FlushAviAudio();
    int ShowAviPicture(const uint8_t* picture, size_t length, int codec);
    void OnControl(int code, int argument);
    // Playing from here: a new run, the clock armed after delayMs.
    void StartPlaying(uint32_t delayMs);
    void Rewind();
    void ExitInstance();
    // The file cannot be used; detail: the reader's reason ("" for none).
    void ReportInvalid(const std::string& detail);
    // The clip ends inside a frame header: said once per clip.
    void ReportCutHeaderOnce();
    // What a failed export frame names: its frame, time and the frames
    // decoding passes over until the next key frame.
    FAILED_CHECK ExportCheckFailure(const FRAME_RECORD& record);
    // The same of AVI chunk index (no frames are passed over).
    static FAILED_CHECK AviCheckFailure(uint32_t index, const AVI_PREPARED_FRAME& frame);
    // With the check on, a clip whose frames carry no check values says so
    // once, from the first such frame after its index is built.
    void ReportUncheckedOnce();
    // A clip that opened but holds nothing: its name, and a notice saying so.
    void ReportEmptyClip();
    // Playback reached the clip's end and no frame of it was ever shown (none
    // could be decoded): said once per clip (undecodable_clip.cpp).
    void ReportNothingShownOnce();

    int FeedAudio(int n);
    int PlayAudioBlock(const FRAME_RECORD& record);
    // present false decodes without showing (the frames before an exact
    // seek's target); cacheAs >= 0 keeps the picture as that video frame.
    int ShowVideoFrame(const FRAME_RECORD& record, bool present = true, int64_t cacheAs = -1);

    // Frame-exact navigation (navigation.cpp).
    void OnNavigation(int code, int argument);
    bool PauseForNavigation();
    void BeginNavigation();
    void EndNavigation();
    bool WaitForIndex(uint64_t videoFrames);
    // cache: keep the group's pictures (stepping back).
    bool ExactSeekExport(int64_t frame, bool present, bool cache = false);
    void StepFrame(int direction);
    void StepExportForward();
    bool ExactSeekAvi(int64_t frame, bool present);
    int ShowAviFrame(bool present, int64_t cacheAs);
    // check: when set, receives the chunk's integrity check (the chunk is
    // prepared for decoding either way).
    bool ReadAviChunk(FrameCheck* check, AVI_PREPARED_FRAME* frame, AviFramePrep* prep);
    int64_t AviKeyFrameAtOrBefore(int64_t frame);
    QueuedRecordPtr NextVideoRecord();
    // Stream headers for navigation (stream_header_seek.cpp). Before an
    // exact seek decodes from key frame `key`, the decoders get the headers
    // the clip has shown before it, when the key frame may lack its own:
    // those of the last earlier key frame that carries any, found through
    // the index, decoded unseen once and kept. The reader is then left to
    // be set to the key frame. With navigation begun.
    void PrimeStreamHeaders(int64_t key);
    bool ReadHeadersAt(int64_t frame, STREAM_HEADERS* headers);
    void DecodeForHeaders(const FRAME_RECORD& record);
    // The same for an AVI clip's exact seek, through the AVI frames whose
    // chunks may carry stream headers (key frames), listed at the first
    // seek from the first bytes of every chunk.
    void PrimeAviStreamHeaders(int64_t key);
    int64_t AviHeaderFrameAtOrBefore(int64_t key);
    void ListAviHeaderFrames();
    // A new clip: no headers known.
    void ForgetStreamHeaders();
    void DropAudioBefore(const TIME_STAMP& stamp);
    void CachePicture(int64_t frame, const PICTURE_SIZE& size, bool fallback,
                      const FRAME_HEADER& header, uint32_t recordIndex, FrameCheck check,
                      const AVI_FRAME_INFO* aviInfo = nullptr);
    // A picture of the cache to the pane: 1 shown, 0 its check failed with
    // the check on (the notice is raised, the pane keeps its picture), -1
    // not in the cache.
    int PresentCached(int64_t frame);
    // After an exact seek that showed nothing: record (as m_shownRecord)
    // is still on screen.
    void KeepPictureOnScreen(uint32_t record);
    void SetSpeed(int quarters);
    void RestartIndex();
    // Recording times of the first and last video frame the index knows.
    bool VideoTimeRange(uint32_t* first, uint32_t* last) const;
    // A decoded picture to the pane: letterboxing of wide pictures, the idle
    // picture before a smaller one, then the render path with keeping on.
    // Called with the file lock held.
    void PresentPicture(const PICTURE_SIZE& size, bool fallback);
    // The end of a step: its result into the trace, the trace to the observer.
    int FinishStep(int result);

    std::unique_ptr<CVideoFrameDecoder> m_video;
    DISPLAY_CONTEXT m_ctx;
    std::unique_ptr<CExportReader> m_reader;

    std::mutex m_queueMutex;
    std::condition_variable m_queueCv;
    std::deque<Message> m_messages;
    std::atomic<uint64_t> m_posted{0}, m_handled{0};
    std::thread m_thread;
    std::atomic<bool> m_ended{false};
    WaitPump m_pump;
    // Held by an open from its check to its start; m_openRequested is the
    // number of the open asked for last, guarded by it.
    std::mutex m_openMutex;
    uint32_t m_openRequested = 0;

    // Zeroed lazily (calloc): a page costs only when a picture first uses it.
    ZeroedBuffer m_renderBuffer;
    ZeroedBuffer m_payloadBuffer;
    ZeroedBuffer m_fallbackBuffer;

    // The AVI clip: reader, its frame and audio buffers, the step's audio
    // assembly (touched under the file lock), variant and check block size.
    CAviReader m_avi;
    ZeroedBuffer m_aviVideo, m_aviAudio;
    CAviAudioAssembly m_aviAssembly;
    std::atomic<int> m_aviVariant{0};
    std::atomic<uint32_t> m_aviCheckBlockSize{16};
    std::atomic<int> m_aviAudioWritten{0};  // since the last reset
    std::atomic<int64_t> m_aviSpanMs{0};

    std::recursive_mutex m_fileLock;
    std::atomic<int> m_playing{0};
    std::atomic<uint32_t> m_playRun{0};
    std::atomic<uint32_t> m_transportHandled{0};
    std::atomic<int> m_clipMode{CLIP_NONE};
    std::atomic<int> m_integrityCheck{0};
    std::atomic<int> m_uncheckedReported{0};
    std::atomic<int> m_cutHeaderReported{0};
    // Since the open: a picture of the clip has been on screen; the clip's
    // end was reached without one and the user told.
    std::atomic<int> m_pictureShown{0};
    std::atomic<int> m_nothingShownReported{0};
    // Set while First or End shows its picture: the window has moved the
    // slider itself, the picture's position is not reported.
    std::atomic<int> m_commandSetsSlider{0};
    std::atomic<int> m_audioPaused{0};
    std::atomic<int> m_hasAudio{0};
    std::atomic<int> m_decodingStarted{0};
    std::atomic<int> m_audioTargetDepth{0};
    std::atomic<int> m_audioPrefeedDepth{0};
    std::atomic<TIME_STAMP> m_previousStamp{TIME_STAMP{}}, m_lastStamp{TIME_STAMP{}};
    std::atomic<int> m_renderWidth{0}, m_renderHeight{0};

    // Navigation: the index, the speed, the frame on screen and the
    // pictures of its group. m_shownRecord is the 1-based record index of
    // the export frame on screen (the AVI frame number + 1), 0 when none;
    // m_cachedOnScreen says it came from the cache, so the decoder stands
    // elsewhere. The cache is used on the playback thread only.
    CRecordIndex m_index;
    std::atomic<int> m_speedQuarters{SPEED_NORMAL};
    std::atomic<int> m_seekUsesIndex{1};
    std::atomic<uint32_t> m_shownRecord{0};
    std::atomic<int> m_cachedOnScreen{0};
    CPictureCache m_cache;
    // The headers of video frame m_headersFrame (-1: none known); the
    // playback thread's own.
    int64_t m_headersFrame = -1;
    STREAM_HEADERS m_headersAt;
    std::vector<uint32_t> m_aviHeaderFrames;
    bool m_aviHeadersListed = false;

    std::mutex m_observerMutex;
    std::function<void(const STEP_TRACE&)> m_observer;
    STEP_TRACE m_trace;
};
