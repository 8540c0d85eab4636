// The ways to a picture through the engine with the integrity check on: a
// table of ways, each run from a paused clip, and what a damaged or intact
// frame must give at its end. Shared by the export and AVI navigation tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/playback/player_core.h"
#include "tests/playback/engine_fakes.h"
#include "tests/support/wait_for.h"

struct WAY_TO_A_PICTURE {
    const char* name;
    std::function<void()> before;  // run with the check off
    std::function<void()> reach;   // run with the check on
    int64_t frame;                 // the frame it reaches
    bool damaged;                  // that frame's check fails
    // After a damaged frame: the frame on screen, -2 for the one before.
    int64_t onScreen = -2;
};

// Every command handled, no step running and playback paused.
inline bool SettleEngine(CPlayerCore& core)
{
    return WaitFor([&] {
        return core.Thread().Idle() && !core.Thread().Playing() && core.m_nStepInProgress.load() == 0;
    });
}

// A damaged frame raises the notice once and its picture stays off the
// pane, which keeps its picture and number; an intact one is shown without
// the notice.
inline void ExpectEveryWayChecked(CPlayerCore& core, RecordingView& view,
                                  const std::vector<WAY_TO_A_PICTURE>& ways)
{
    for (const auto& way : ways) {
        core.SetIntegrityCheck(false);
        if (way.before)
            way.before();
        core.SetIntegrityCheck(true);
        ASSERT_TRUE(SettleEngine(core)) << way.name;
        const int notices = view.Count("MESSAGE/WATERMARK");
        const int64_t before = core.Thread().ShownVideoFrame();
        way.reach();
        ASSERT_TRUE(SettleEngine(core)) << way.name;
        EXPECT_EQ(view.Count("MESSAGE/WATERMARK"), notices + (way.damaged ? 1 : 0)) << way.name;
        if (way.damaged)
            EXPECT_EQ(core.Thread().ShownVideoFrame(), way.onScreen == -2 ? before : way.onScreen)
                << way.name;
        else
            EXPECT_EQ(core.Thread().ShownVideoFrame(), way.frame) << way.name;
    }
    core.SetIntegrityCheck(false);
}
