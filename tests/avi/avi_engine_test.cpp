// The AVI step end to end on small AVI clips: playing to the end, the
// integrity check, kind-1 chunks, the audio gathering and pacing with
// audio, read failures, seeking.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/playback/player_core.h"
#include "tests/avi/avi_test_util.h"
#include "tests/playback/engine_fakes.h"
#include "tests/support/wait_for.h"

using namespace std::chrono_literals;

namespace {

// Test view that counts check-box enables and disables and information-block displays, keeps the
// last camera shown, and counts pane changes while the core holds a picture.
class AviView : public RecordingView {
public:
    void EnableWatermarkCheck(bool enable) override { (enable ? enabled : disabled)++; }
    void ShowAviFrameInfo(const AVI_FRAME_INFO& info) override { infos++, lastCamera = info.camera; }
    void PaneChanged() override
    {
        // core is set only between SetUp and TearDown, so pane changes outside that window count
        // nothing.
        if (core && core->Render().HasHeldPicture())
            pictures++;
    }
    std::atomic<int> enabled{0}, disabled{0}, infos{0}, lastCamera{-1}, pictures{0};
    CPlayerCore* core = nullptr;
};

// Fake audio that records each delivery's length and codec and the last format words 1 and 2 and
// trim value. The mutex protects all of these.
class CountingAudio : public FakeAudio {
public:
    int PlayFrame(uint32_t length, const uint8_t*, int codec, const AUDIO_FORMAT_WORDS& f, int trim) override
    {
        std::lock_guard<std::mutex> lk(m);
        // On the first delivery only, it records how many pictures the view has seen.
        if (lengths.empty() && witness)
            witnessAtFirstPlay = witness->load();
        lengths.push_back(length);
        codecs.push_back(codec);
        bits = f.word[1], rate = f.word[2], trimming = trim;
        return 1;
    }
    std::vector<uint32_t> lengths;
    std::vector<int> codecs;
    uint32_t bits = 0, rate = 0;
    int trimming = -1;
};

// Every frame carries camera 5; the test uses the flags only for the digest bit.
AVI_FRAME_FIELDS Frame(uint32_t kind, uint8_t flags)
{
    AVI_FRAME_FIELDS s;
    s.kind = kind;
    s.info.camera = 5;
    s.info.flags = flags;
    return s;
}

class AviEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto video = std::make_unique<FlatVideo>();
        m_video = video.get();
        m_video->w = 352, m_video->h = 288;
        m_core = std::make_unique<CPlayerCore>(m_view, m_audio, std::move(video));
        m_view.core = m_core.get();
        m_audio.witness = &m_view.pictures;
        // The observer is called off the test thread, so traces are gathered under a mutex.
        m_core->Thread().SetStepObserver([this](const STEP_TRACE& t) {
            std::lock_guard<std::mutex> lk(m_traceMutex);
            m_traces.push_back(t);
        });
        m_core->Start();
    }
    void TearDown() override
    {
        // Shutdown runs before core is cleared, so no late pane change reaches a null core.
        m_core->Shutdown();
        m_view.core = nullptr;
    }

    // 10 frames at 25/s; frame 3 is kind 1; variant 1 QA audio, 320 bytes a frame.
    void WriteClip(int badFrame = -1)
    {
        AVI_WRITER_OPTIONS opt;
        opt.variant = 1;
        opt.audioHandler = AVI_AUDIO_QA;
        std::vector<std::vector<uint8_t>> frames;
        for (int i = 0; i < 10; ++i) {
            // Frames 0 and 5 carry a digest, frame 3 is kind 1, and each frame holds 200 bytes of
            // its own index.
            auto chunk = BuildAviFrameChunk(Frame(i == 3 ? 1 : 2, i % 5 == 0 ? AVI_INFO_DIGEST : 0), 1,
                                            16, Bytes(200, uint8_t(i)));
            if (i == badFrame)
                chunk.back() ^= 1;
            frames.push_back(chunk);
        }
        ASSERT_TRUE(WriteAvi(m_path.str(), opt, frames, 320));
    }
    bool WaitForEnd()
    {
        return WaitFor([&] {
            std::lock_guard<std::mutex> lk(m_traceMutex);
            // The step that ended playback is over and its pause handled.
            return !m_traces.empty() && m_traces.back().result == 0 && m_core->m_nStepInProgress.load() == 0 &&
                   !m_core->Thread().Playing() && m_core->Thread().Idle();
        });
    }
    void ClearTraces()
    {
        std::lock_guard<std::mutex> lk(m_traceMutex);
        m_traces.clear();
    }
    std::vector<STEP_TRACE> Traces()
    {
        std::lock_guard<std::mutex> lk(m_traceMutex);
        return m_traces;
    }

    TempPath m_path{".avi"};
    AviView m_view;
    CountingAudio m_audio;
    FlatVideo* m_video = nullptr;
    std::unique_ptr<CPlayerCore> m_core;
    std::mutex m_traceMutex;
    std::vector<STEP_TRACE> m_traces;
};

TEST_F(AviEngine, PlaysToTheEndWithGatheredAudio)
{
    WriteClip();
    m_core->OpenCurrentPath(m_path.str());
    ASSERT_TRUE(WaitForEnd());
    const auto traces = Traces();
    int shown = 0;
    for (const auto& t : traces)
        shown += t.shown == 1;
    EXPECT_EQ(shown, 10);
    EXPECT_EQ(m_core->m_nTotalFrames.load(), 10);
    EXPECT_EQ(m_view.messages.size(), 0u) << "the end of the clip shows no notice";
    EXPECT_EQ(m_view.infos.load(), 9) << "kind 1 has no information block";
    EXPECT_EQ(m_view.lastCamera.load(), 5);
    EXPECT_EQ(m_view.disabled.load(), 1) << "kind 1 disables the check box";
    // 9 deliveries of 320 bytes (the last frame has none): pairs of 640.
    std::lock_guard<std::mutex> lk(m_audio.m);
    // Nine deliveries of 320 bytes arrive, but only four writes of 640 are expected, covering
    // eight of them.
    EXPECT_EQ(m_audio.lengths, std::vector<uint32_t>(4, 640));
    EXPECT_EQ(m_audio.codecs.front(), 2);
    EXPECT_EQ(m_audio.trimming, 1);
    // The first write, in the second step, may wait for the device: that
    // step's picture was announced before it (after the first step's, which
    // announced it twice, before and after its step).
    EXPECT_EQ(m_audio.witnessAtFirstPlay, 3);
    // The fake device holds no buffers: every step re-arms with 1 ms.
    for (const auto& t : traces) {
        if (t.delayMs >= 0) {
            EXPECT_EQ(t.delayMs, 1);
        }
    }
}

TEST_F(AviEngine, PacesByTheFrameDurationWithoutAudioStarvation)
{
    WriteClip();
    // With the fake device reporting 10 queued buffers, steps are paced by the 40 ms frame
    // duration instead of re-armed at 1 ms.
    m_audio.queued = 10;
    m_core->OpenCurrentPath(m_path.str());
    ASSERT_TRUE(WaitForEnd());
    int paced = 0;
    for (const auto& t : Traces()) {
        if (t.delayMs >= 0) {
            EXPECT_LE(t.delayMs, 40);
            paced += t.pacedMs == 40;
        }
    }
    EXPECT_GT(paced, 5);
}

TEST_F(AviEngine, FailedDigestPausesWithTheNoticeOnlyWhileCheckIsOn)
{
    // Frame 5 carries a digest and has its last byte flipped.
    WriteClip(5);
    m_core->SetIntegrityCheck(true);
    m_core->OpenCurrentPath(m_path.str());
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(m_view.Count("MESSAGE/WATERMARK"), 1);
    // Playback pauses at the damaged frame, frame 5.
    EXPECT_EQ(Traces().back().recordIndex, 5u);

    m_core->SetIntegrityCheck(false);
    ClearTraces();
    m_core->Play();
    ASSERT_TRUE(WaitForEnd());
    // With the check off, playing on from there adds no new notice and no invalid-clip notice.
    EXPECT_EQ(m_view.Count("MESSAGE/WATERMARK"), 1);
    EXPECT_EQ(m_view.Count("MESSAGE/INVALIDE"), 0);
}

TEST_F(AviEngine, DamagedClipsAreReportedInvalid)
{
    // Refused at open.
    AVI_WRITER_OPTIONS opt;
    // An unrecognized video handler is refused when the file is opened, before any frame is
    // counted.
    opt.videoHandler = FourCc("XVID");
    ASSERT_TRUE(WriteAvi(m_path.str(), opt, {PlainChunk(10, 1)}));
    m_core->OpenCurrentPath(m_path.str());
    ASSERT_TRUE(WaitFor([&] { return m_view.Count("MESSAGE/INVALIDE") == 1; }));
    EXPECT_EQ(m_core->m_nTotalFrames.load(), 0);

    // Cut in the middle: the frames before play, then the notice.
    CAviWriter w;
    ASSERT_TRUE(w.Create(m_path.str(), AVI_WRITER_OPTIONS{}));
    for (int i = 0; i < 8; ++i)
        w.AddVideo(PlainChunk(300, uint8_t(i)));
    ASSERT_TRUE(w.Finish());
    // The file is cut at the start of frame 5's data, so frames 0 to 4 play before the second
    // invalid notice.
    ASSERT_TRUE(TruncateFile(m_path.str(), w.VideoOffsets()[5]));
    m_core->OpenCurrentPath(m_path.str());
    ASSERT_TRUE(WaitFor([&] { return m_view.Count("MESSAGE/INVALIDE") == 2; }));
}

TEST_F(AviEngine, SeekAndLastMoveTheReader)
{
    WriteClip();
    m_core->OpenCurrentPath(m_path.str());
    ASSERT_TRUE(WaitForEnd());
    ClearTraces();
    m_core->Thread().Post(MSG_CONTROL, CONTROL_SEEK, 7);
    ASSERT_TRUE(WaitForEnd());
    auto traces = Traces();
    ASSERT_FALSE(traces.empty());
    EXPECT_EQ(traces.front().recordIndex, 7u);
    // The seek shows frames 7, 8 and 9, and the end adds a fourth trace.
    EXPECT_EQ(traces.size(), 4u);  // frames 7, 8, 9, then the end

    // End shows the last frame; play from there reaches the end at once.
    ClearTraces();
    m_core->Last();
    ASSERT_TRUE(WaitFor([&] { return m_core->Thread().Idle() && m_core->Thread().ShownVideoFrame() == 9; }));
    m_core->Thread().Post(MSG_CONTROL, CONTROL_PLAY);
    ASSERT_TRUE(WaitForEnd());
    traces = Traces();
    // Playing from the last frame starts at index 10, which is the end, and shows no invalid
    // notice.
    EXPECT_EQ(traces.front().recordIndex, 10u);
    EXPECT_EQ(m_view.Count("MESSAGE/INVALIDE"), 0);
}

}  // namespace
