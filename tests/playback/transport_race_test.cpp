// A command that pauses playback while a playback step is running and then
// plays on (an exact seek, the slider's seek): whatever the step saw of the
// pause, playback goes on from the new place with further frames.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "app/playback/player_core.h"
#include "app/video/video_decoders.h"
#include "tests/clipfiles/small_clips.h"
#include "tests/playback/engine_fakes.h"
#include "tests/support/wait_for.h"
#include "tools/clipwriter/clip_maker.h"

namespace {

// Runs an armed hook once, inside the first playback step that moves the
// slider after it was armed (on the clock's thread, mid-step).
class StepHookView : public RecordingView {
public:
    void ShowStepSliderPosition(int percent, const std::function<bool()>& take) override
    {
        std::function<void()> hook;
        {
            std::lock_guard<std::mutex> lk(m_hookMutex);
            hook.swap(m_hook);
        }
        if (hook)
            hook();
        RecordingView::ShowStepSliderPosition(percent, take);
    }
    void Arm(std::function<void()> hook)
    {
        std::lock_guard<std::mutex> lk(m_hookMutex);
        m_hook = std::move(hook);
    }

private:
    std::mutex m_hookMutex;
    std::function<void()> m_hook;
};

struct RaceCase {
    const char* name;
    std::function<void(CPlayerCore&)> command;
    int64_t landsAtOrAfter;  // the video frame playback goes on from
};

}  // namespace

TEST(TransportRace, PlayingGoesOnAfterASeekMadeDuringAStep)
{
    // Silent: a step without sound ends with nothing else to report.
    TempPath clip;
    CLIP_OPTIONS spec;
    spec.width = 352, spec.height = 288;
    spec.frames = 200;
    spec.gop = 10;
    spec.audio = false;
    CLIP_RESULT made;
    ASSERT_TRUE(MakeExportClip(clip.str(), spec, &made)) << made.error;

    const RaceCase cases[] = {
        {"exact seek", [](CPlayerCore& c) { c.ExactSeek(60); }, 60},
        {"slider seek", [](CPlayerCore& c) { c.SeekPercent(50); }, 90},
    };
    for (const RaceCase& rc : cases) {
        SCOPED_TRACE(rc.name);
        StepHookView view;
        FakeAudio audio;
        auto video = std::make_unique<CVideoDecoders>();
        video->SelectFormat(PictureFormat::Yuy2);
        CPlayerCore core(view, audio, std::move(video));
        core.Start();
        core.OpenCurrentPath(clip.str());
        ASSERT_TRUE(WaitFor([&] { return core.Thread().Index().Complete(); }));
        core.Pause();
        core.ExactSeek(0);
        ASSERT_TRUE(WaitFor([&] { return core.Thread().Idle() && core.Thread().ShownVideoFrame() == 0; }));

        // The command comes while the first step after Play runs, and the
        // step goes on only once the command has paused playback.
        bool paused = false;
        view.Arm([&] {
            rc.command(core);
            paused = WaitFor([&] { return !core.Thread().Playing(); });
        });
        core.Play();
        ASSERT_TRUE(WaitFor([&] { return core.Thread().ShownVideoFrame() >= rc.landsAtOrAfter; }));
        EXPECT_TRUE(paused);
        // Five frames further, still playing.
        const int64_t landed = core.Thread().ShownVideoFrame();
        EXPECT_TRUE(WaitFor([&] { return core.Thread().ShownVideoFrame() >= landed + 5; }))
            << "stalled at " << core.Thread().ShownVideoFrame();
        EXPECT_TRUE(core.Thread().Playing());
        EXPECT_EQ(core.Transport(), TransportState::Playing);
        core.Shutdown();
    }
}
