// The playback engine end to end on hand-made export clips: the command
// table, pacing against a controllable audio clock, key-frame gating, the
// integrity check, letterboxing, the end of a clip, and opens that follow
// each other quickly.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/playback/player_core.h"
#include "app/playback/check_notice.h"
#include "tests/clipfiles/small_clips.h"
#include "tests/info/scoped_tz.h"
#include "tests/playback/engine_fakes.h"
#include "tests/support/wait_for.h"
#include "tools/clipwriter/avi_clip.h"

using namespace std::chrono_literals;

namespace {

// Parameters for MakeClip; the defaults give 30 frames of 704x576 with audio.
struct ClipShape {
    int frames = 30;
    int leadingDeltas = 0;  // delta frames before the first key frame
    bool audio = true;
    uint32_t width = 704, height = 576;
    // Counted over video records only, from 0; byte 3 of that record's payload is flipped.
    int flipKeyFrame = -1;  // damage the payload of this video frame (must be a key frame)
};

// Family 5: clock stamps 40 ms apart, a key frame every 10, one 600-byte
// audio record (one block) every 5 frames.
std::vector<WRITTEN_RECORD> MakeClip(const std::string& path, const ClipShape& s)
{
    CExportWriter w;
    EXPORT_FILE_OPTIONS opt;
    opt.model = "QM2070";
    // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(w.Create(path, opt));
    for (int i = 0; i < s.frames; ++i) {
        const uint32_t us = uint32_t(i) * 40000;
        if (s.audio && i % 5 == 0) {
            EXPORT_RECORD a;
            a.type = 2;
            // Stamps start at second 1000; for example, frame 29 is at 1,160,000 µs, giving time
            // 1001 and micros 160000.
            a.time = 1000 + us / 1000000, a.micros = us % 1000000;
            const auto p = Bytes(600, uint8_t(i));
            w.Write(a, p.data(), p.size());
        }
        EXPORT_RECORD v;
        v.type = 1;
        // For example, with leadingDeltas = 3, frames 0 to 2 are deltas, and key frames fall on 3,
        // 13 and 23.
        v.kind = (i >= s.leadingDeltas && (i - s.leadingDeltas) % 10 == 0) ? 0 : 1;
        v.time = 1000 + us / 1000000, v.micros = us % 1000000;
        v.width = s.width, v.height = s.height;
        auto p = Bytes(200, uint8_t(i));
        w.Write(v, p.data(), p.size());
    }
    w.Finish();
    // The flip happens after Finish, once each record's payload offset is known.
    if (s.flipKeyFrame >= 0) {
        int seen = -1;
        for (const auto& r : w.Records()) {
            // seen starts at -1, so the pre-increment numbers the first video record 0.
            if (r.type == 1 && ++seen == s.flipKeyFrame)
                FlipFileByte(path, r.payloadOffset + 3);
        }
    }
    // Callers use the record count, for example as the expected total of an export clip.
    return w.Records();
}

// Each test gets a started player with a fake video decoder and records every step trace the
// playback thread reports.
class Engine : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto video = std::make_unique<FlatVideo>();
        // The core takes ownership of the decoder; the raw pointer is kept so tests can read its
        // decode count or set its picture size.
        m_video = video.get();
        m_core = std::make_unique<CPlayerCore>(m_view, m_audio, std::move(video));
        // The observer is called from the playback thread, hence the mutex around the trace list.
        m_core->Thread().SetStepObserver([this](const STEP_TRACE& t) {
            std::lock_guard<std::mutex> lk(m_traceMutex);
            m_traces.push_back(t);
        });
        m_core->Start();
    }
    void TearDown() override { m_core->Shutdown(); }

    // Returns a copy taken under the lock, so callers can iterate without holding it.
    std::vector<STEP_TRACE> Traces()
    {
        std::lock_guard<std::mutex> lk(m_traceMutex);
        return m_traces;
    }
    size_t TraceCount()
    {
        std::lock_guard<std::mutex> lk(m_traceMutex);
        return m_traces.size();
    }
    void ClearTraces()
    {
        std::lock_guard<std::mutex> lk(m_traceMutex);
        m_traces.clear();
    }
    // Waits until the clip has played to its end (a step returned 0).
    bool WaitForEnd(int ms = 5000)
    {
        return WaitFor(
            [&] {
                auto t = Traces();
                // A step result of 0 alone is not enough; playback must also have stopped, as a
                // failed step after Last also returns 0.
                return !t.empty() && t.back().result == 0 && !m_core->Thread().Playing();
            },
            ms);
    }

    RecordingView m_view;
    FakeAudio m_audio;
    FlatVideo* m_video = nullptr;
    // Declared after the view and the audio fake it refers to, so the core is destroyed before
    // them.
    std::unique_ptr<CPlayerCore> m_core;
    std::mutex m_traceMutex;
    std::vector<STEP_TRACE> m_traces;
    TempPath m_clip;
};

}  // namespace

TEST_F(Engine, PlayWithoutAClipDoesNothing)
{
    m_core->Thread().Post(MSG_CONTROL, CONTROL_PLAY);
    // Gives the playback thread time to act on the command, if it were going to.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(m_core->Thread().Playing());
    EXPECT_EQ(TraceCount(), 0u);
}

TEST_F(Engine, PlaysAClipToItsEndAtItsPace)
{
    ClipShape shape;
    // Without audio, pacing comes from the clip's stamps alone.
    shape.audio = false;
    MakeClip(m_clip.str(), shape);
    m_core->OpenCurrentPath(m_clip.str());
    ASSERT_TRUE(WaitForEnd());
    const auto t = Traces();
    int shown = 0;
    for (const auto& s : t) {
        if (s.shown == 1) {
            ++shown;
            // The first shown picture is left out; only the ones after it are checked against the
            // 40 ms spacing.
            if (shown > 1) {
                EXPECT_EQ(s.pacedMs, 40);
                // The wait is what remains of the 40 ms after the step's own work, so it is at
                // least 1 ms.
                EXPECT_TRUE(s.delayMs >= 1 && s.delayMs <= 40) << s.delayMs;
            }
        }
    }
    EXPECT_EQ(shown, 30);
    // Once the end is reached, the slider stands at 100 and the last picture stays held.
    EXPECT_EQ(m_view.slider.load(), 100);
    EXPECT_EQ(m_view.Count("MESSAGE/INVALIDE"), 0);
    EXPECT_TRUE(m_core->Render().HasHeldPicture());
}

TEST_F(Engine, EveryOpenWritesTheWholeInformationPanelOnce)
{
    ClipShape shape;
    shape.frames = 10;
    shape.audio = false;
    MakeClip(m_clip.str(), shape);
    for (int open = 1; open <= 2; ++open) {
        ClearTraces();
        m_core->OpenCurrentPath(m_clip.str());
        ASSERT_TRUE(WaitForEnd());
        // The full-panel counter rises by exactly one per open, reading 1 after the first open and
        // 2 after the second.
        EXPECT_EQ(m_view.fullPanels.load(), open);
    }
}

TEST_F(Engine, AudioDriftStretchesAndShortensTheDelay)
{
    MakeClip(m_clip.str(), ClipShape{});
    m_audio.queued = 100;  // the device never runs dry: no refill
    m_audio.SetPlaying(TIME_STAMP{0, 990});  // 10 s behind: not comparable, drift 0
    m_core->OpenCurrentPath(m_clip.str());
    // Four steps run against the non-comparable clock before the audio time moves.
    ASSERT_TRUE(WaitFor([&] { return TraceCount() >= 4; }));
    // Audio 350 ms behind the next frame: 40 ms becomes 50 ms.
    m_audio.SetPlaying(TIME_STAMP{0, 1000});
    ClearTraces();
    ASSERT_TRUE(WaitFor([&] {
        for (const auto& s : Traces()) {
            // Only steps that waited and saw the large negative drift are taken into account.
            if (s.delayMs > 0 && s.driftMs < -300)
                return true;
        }
        return false;
    }));
    for (const auto& s : Traces()) {
        if (s.delayMs > 0 && s.driftMs < -300) {
            EXPECT_EQ(s.pacedMs, 50) << "drift " << s.driftMs;
        }
    }
}

// With audio the first key frame is decoded and shown before the audio is
// fed and settles; the pacing after it still counts from the
// end of that wait (the next frame is due at once).
TEST_F(Engine, FirstPictureComesBeforeTheAudioIsFed)
{
    MakeClip(m_clip.str(), ClipShape{});
    // The audio fake reads the decode counter when it first plays, to show how many decodes had
    // already happened.
    m_audio.witness = &m_video->decodes;
    m_core->OpenCurrentPath(m_clip.str());
    ASSERT_TRUE(WaitFor([&] { return TraceCount() >= 2; }));
    {
        std::lock_guard<std::mutex> lk(m_audio.m);
        EXPECT_EQ(m_audio.witnessAtFirstPlay, 1);
    }
    const auto t = Traces();
    EXPECT_EQ(t[0].shown, 1);
    EXPECT_EQ(t[0].delayMs, 1);  // the 100 ms wait is longer than the 40 ms to the next frame
    EXPECT_EQ(t[1].shown, 1);
}

TEST_F(Engine, PauseStopsTheAudioOnceAndTheNextStepRestartsIt)
{
    MakeClip(m_clip.str(), ClipShape{});
    m_core->OpenCurrentPath(m_clip.str());
    ASSERT_TRUE(WaitFor([&] { return TraceCount() >= 3; }));
    m_core->Pause();
    ASSERT_TRUE(WaitFor([&] { return !m_core->Thread().Playing(); }));
    // Leaves room for a second pause or a restart, which would break the counts below.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(m_audio.pauses.load(), 1);
    EXPECT_EQ(m_audio.restarts.load(), 0);
    const size_t before = TraceCount();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(TraceCount(), before);  // no step while paused
    m_core->Play();
    // Three steps after Play show that playback resumed; audio must have been restarted exactly
    // once.
    ASSERT_TRUE(WaitFor([&] { return TraceCount() >= before + 3; }));
    EXPECT_EQ(m_audio.restarts.load(), 1);
}

TEST_F(Engine, DecodingWaitsForAKeyFrameAfterOpenAndStop)
{
    ClipShape shape;
    shape.leadingDeltas = 3;
    shape.audio = false;
    MakeClip(m_clip.str(), shape);
    m_core->OpenCurrentPath(m_clip.str());
    ASSERT_TRUE(WaitFor([&] { return TraceCount() >= 6; }));
    auto t = Traces();
    // Steps 0 to 2 read the three leading delta frames and report shown 2; step 3 reaches the key
    // frame and shows it.
    EXPECT_EQ(t[0].shown, 2);
    EXPECT_EQ(t[2].shown, 2);
    EXPECT_EQ(t[3].shown, 1);
    EXPECT_GE(m_view.slider.load(), 0);  // the slider moved meanwhile

    m_core->Stop();
    ASSERT_TRUE(WaitFor([&] { return !m_core->Render().HasHeldPicture(); }));
    ASSERT_TRUE(WaitFor([&] { return !m_core->Thread().Playing(); }));
    ClearTraces();
    // After Stop, playback starts again from record 1, so the same three deltas are passed over
    // before the key frame.
    m_core->Thread().Post(MSG_CONTROL, CONTROL_PLAY);
    ASSERT_TRUE(WaitFor([&] { return TraceCount() >= 4; }));
    t = Traces();
    EXPECT_EQ(t[0].recordIndex, 1u);
    EXPECT_EQ(t[0].shown, 2);
    EXPECT_EQ(t[3].shown, 1);
}

TEST_F(Engine, SeekBeyondTheLastRecordIsRefused)
{
    MakeClip(m_clip.str(), ClipShape{});
    m_core->OpenCurrentPath(m_clip.str());
    ASSERT_TRUE(WaitFor([&] { return TraceCount() >= 1; }));
    const int total = m_core->m_nTotalFrames.load();
    // Five past the last frame produces exactly one INVALIDE notice.
    m_core->Thread().Post(MSG_CONTROL, CONTROL_SEEK, total + 5);
    ASSERT_TRUE(WaitFor([&] { return m_view.Count("MESSAGE/INVALIDE") == 1; }));

    // A seek inside the clip plays on from there.
    ClearTraces();
    m_core->Thread().Post(MSG_CONTROL, CONTROL_SEEK, 12);
    ASSERT_TRUE(WaitFor([&] { return TraceCount() >= 1; }));
    // Record indices count from 1, so a seek to 12 begins reading after record 12.
    EXPECT_GT(Traces()[0].recordIndex, 12u);
}

TEST_F(Engine, LastThenPlayFailsOneStepAndPausesOnce)
{
    MakeClip(m_clip.str(), ClipShape{});
    m_core->OpenCurrentPath(m_clip.str());
    ASSERT_TRUE(WaitFor([&] { return TraceCount() >= 2; }));
    m_core->Last();
    ASSERT_TRUE(WaitFor([&] { return !m_core->Thread().Playing(); }));
    // Lets any pause that follows Last land before the baseline counts are taken.
    std::this_thread::sleep_for(20ms);
    ClearTraces();
    const int pauses = m_audio.pauses.load();
    m_core->Thread().Post(MSG_CONTROL, CONTROL_PLAY);
    ASSERT_TRUE(WaitFor([&] { return TraceCount() >= 1 && !m_core->Thread().Playing(); }));
    std::this_thread::sleep_for(50ms);
    const auto t = Traces();
    // Exactly one step runs: it reports 0 at the end and adds one audio pause.
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].result, 0);
    EXPECT_EQ(m_audio.pauses.load(), pauses + 1);
}

TEST_F(Engine, IntegrityFailurePausesAndPlaysPastWithTheCheckOff)
{
    ClipShape shape;
    shape.audio = false;
    // Frame 10 is a key frame in the default shape, whose key frames are 0, 10 and 20.
    shape.flipKeyFrame = 10;
    MakeClip(m_clip.str(), shape);
    m_core->SetIntegrityCheck(true);
    m_core->OpenCurrentPath(m_clip.str());
    ASSERT_TRUE(WaitFor([&] { return m_view.Count("MESSAGE/WATERMARK") == 1; }));
    ASSERT_TRUE(WaitFor([&] { return !m_core->Thread().Playing(); }));
    auto t = Traces();
    // The failing step shows nothing and returns 0, which pauses playback.
    EXPECT_EQ(t.back().shown, 0);
    EXPECT_EQ(t.back().result, 0);
    int shown = 0;
    for (const auto& s : t)
        shown += s.shown == 1;
    // Frames 0 to 9 are shown before the damaged key frame.
    EXPECT_EQ(shown, 10);
    // The notice names the frame; the slider is marked at its record (11 of
    // 30); the status line says which frames the failure keeps off screen.
    EXPECT_NE(m_view.Last().find("MESSAGE/FAILEDFRAME"), std::string::npos) << m_view.Last();
    {
        std::lock_guard<std::mutex> lk(m_view.m);
        ASSERT_EQ(m_view.failedAt.size(), 1u);
        // With no audio records, frame 10 is record 11 of 30.
        EXPECT_NEAR(m_view.failedAt[0], 11.0 / 30.0, 1e-9);
        EXPECT_EQ(m_view.status, "MESSAGE/HIDDENFRAMES");
    }

    // Decoding waits for the next key frame: the frames that refer to the
    // damaged one are not shown, frames 20 to 29 are.
    m_core->SetIntegrityCheck(false);
    ClearTraces();
    m_core->Play();
    ASSERT_TRUE(WaitForEnd());
    for (const auto& s : Traces())
        shown += s.shown == 1;
    // The count continues from 10; frames 20 to 29 add 10 more, giving 20.
    EXPECT_EQ(shown, 20);
    // With the check off, no second notice appears.
    EXPECT_EQ(m_view.Count("MESSAGE/WATERMARK"), 1);
}

TEST(CheckNotice, TextsNameTheFrameTimeAndHiddenFrames)
{
    // Only the WATERMARK key is translated, so every other text comes from the default passed in
    // by the code under test.
    const TextLookupFn english = [](const std::string&, const std::string& key, const std::string& def) {
        return key == "WATERMARK" ? std::string("A frame failed.") : def;
    };
    // Fixes the zone so the formatted recording time is the same on any machine.
    ScopedTz tz("UTC");
    FAILED_CHECK f;
    // A default FAILED_CHECK has no known frame, so only the base text is returned and the
    // hidden-frames status is empty.
    EXPECT_EQ(FailedCheckNotice(english, f, DATE_ORDER_DMY), "A frame failed.");  // frame not known
    EXPECT_EQ(HiddenFramesStatus(english, f), "");
    f.frame = 10;
    f.time = 1767323045;  // 2026-01-02 03:04:05 UTC
    f.hasTime = true;
    EXPECT_EQ(FailedCheckNotice(english, f, DATE_ORDER_DMY), "A frame failed.\n\nFrame 10, recorded 02/01/2026 03:04:05");
    EXPECT_EQ(FailedCheckNotice(english, f, DATE_ORDER_MDY), "A frame failed.\n\nFrame 10, recorded 01/02/2026 03:04:05");
    f.hasTime = false;
    EXPECT_EQ(FailedCheckNotice(english, f, DATE_ORDER_DMY), "A frame failed.\n\nFrame 10, recorded ?");
    EXPECT_EQ(HiddenFramesStatus(english, f), "");  // nothing hidden
    // With hiddenUntil at 19, frames 10 to 19 are reported as hidden.
    f.hiddenUntil = 19;
    EXPECT_EQ(HiddenFramesStatus(english, f), "Frames 10 to 19 are not shown: frame 10 failed the watermark check.");
    EXPECT_EQ(UncheckedFramesStatus(english, 20), "Frames not checked: 20 (the clip carries no watermark values).");
}

TEST_F(Engine, WidePicturesAreLetterboxed)
{
    ClipShape shape;
    shape.frames = 3;
    shape.audio = false;
    shape.width = 1920, shape.height = 1080;
    MakeClip(m_clip.str(), shape);
    m_core->OpenCurrentPath(m_clip.str());
    ASSERT_TRUE(WaitForEnd());
    std::vector<uint8_t> held;
    int w = 0, h = 0;
    HeldFormat format;
    ASSERT_TRUE(m_core->Render().CopyHeldPicture(held, &w, &h, &format));
    EXPECT_EQ(w, 1920);
    // 1920 wide at 4:3 gives 1440 rows, leaving (1440 - 1080) / 2 = 180 rows of band above the
    // picture.
    EXPECT_EQ(h, 1440);
    EXPECT_EQ(held[0], 0x10);                          // black band
    // Each row is 1920 × 2 bytes, so this offset is the first byte of row 180, the first row of
    // the picture.
    EXPECT_EQ(held[size_t(180) * 1920 * 2], 0x80);     // the picture
}

TEST_F(Engine, UnreadableAndUnknownFilesAreRefused)
{
    TempPath bad;
    // Four bytes that are not a clip are refused on the playback thread, with no step and no
    // playback.
    WriteRawFile(bad.str(), {'n', 'o', 'p', 'e'});
    m_core->OpenCurrentPath(bad.str());
    ASSERT_TRUE(WaitFor([&] { return m_view.Count("MESSAGE/INVALIDE") == 1; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(m_core->Thread().Playing());
    EXPECT_EQ(TraceCount(), 0u);

    m_core->OpenCurrentPath("/tmp/clip.mov");
    // Checked without waiting, so this refusal is counted before OpenCurrentPath returns.
    EXPECT_EQ(m_view.Count("MESSAGE/INVALIDE"), 2);
}

TEST_F(Engine, TheLastOpenAskedForWinsOverEarlierOnesStillQueued)
{
    ClipShape shape;
    shape.audio = false;
    // With audio off, every record is a video frame, so the count is the export clip's expected
    // total.
    const int exportRecords = int(MakeClip(m_clip.str(), shape).size());
    TempPath avi(".avi");
    AVI_CLIP_OPTIONS o;
    o.frames = 12;
    AVI_CLIP_RESULT made;
    ASSERT_TRUE(MakeAviClip(avi.str(), o, &made)) << made.error;
    m_video->w = 352, m_video->h = 288;
    const std::string exp = m_clip.str(), refused = "/tmp/clip.mov";

    // For each case: the opens asked for in order, and the clip mode and frame total expected to
    // remain.
    const struct {
        std::vector<std::string> opens;
        int mode, total;
    } cases[] = {
        {{exp, avi.str()}, CLIP_AVI, 12},
        {{avi.str(), exp}, CLIP_EXPORT, exportRecords},
        {{exp, avi.str(), exp}, CLIP_EXPORT, exportRecords},
        {{avi.str(), exp, avi.str()}, CLIP_AVI, 12},
        {{exp, refused}, CLIP_NONE, 0},  // a refused open also passes over the one before
    };
    for (const auto& c : cases) {
        const std::string name = c.opens.front() + " .. " + c.opens.back();
        m_core->Pause();
        // Each case starts only when the thread is idle and no step is running, so no earlier work
        // interleaves with the queued opens.
        ASSERT_TRUE(WaitFor([&] { return m_core->Thread().Idle() && m_core->m_nStepInProgress.load() == 0; }));
        ClearTraces();
        // Baseline for this case's refusals, since the count carries over from earlier cases.
        const int refusals = m_view.Count("MESSAGE/INVALIDE");
        {
            // The playback thread waits here at the first pause, so every
            // open is asked for before it handles any of them.
            std::lock_guard<std::recursive_mutex> lk(m_core->Thread().FileLock());
            for (const auto& path : c.opens)
                m_core->OpenCurrentPath(path);
        }
        // A shown picture proves the surviving open actually played.
        const auto shown = [&] {
            for (const auto& t : Traces())
                if (t.shown == 1)
                    return true;
            return false;
        };
        if (c.mode == CLIP_NONE) {
            // A refused last open leaves no clip: nothing is shown, there is exactly one more
            // refusal, and the mode is CLIP_NONE.
            ASSERT_TRUE(WaitFor([&] { return m_core->Thread().Idle(); })) << name;
            std::this_thread::sleep_for(50ms);
            EXPECT_FALSE(shown()) << name;
            EXPECT_EQ(m_view.Count("MESSAGE/INVALIDE"), refusals + 1) << name;
            EXPECT_EQ(m_core->Thread().ClipMode(), CLIP_NONE) << name;
            continue;
        }
        ASSERT_TRUE(WaitFor([&] { return m_core->Thread().Idle() && shown(); })) << name;
        EXPECT_EQ(m_core->Thread().ClipMode(), c.mode) << name;
        // Only the last open takes effect: its path, mode and total apply, and the earlier opens
        // are passed over without a refusal.
        EXPECT_EQ(m_core->ClipPath(), c.opens.back()) << name;
        EXPECT_EQ(m_core->m_nTotalFrames.load(), c.total) << name;
        EXPECT_EQ(m_view.Count("MESSAGE/INVALIDE"), refusals) << name;
    }
}
