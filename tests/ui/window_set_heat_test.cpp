// The activity heat in the set's timeline: each clip's bar carries its
// scan's scores (per column the highest of its frames), scanned in the
// background as a set opens; the band sits at the bar's foot, with the
// integrity colour above it.
#include <QImage>
#include <cstdlib>

#include "app/activity/activity_model.h"
#include "app/activity/activity_walk.h"
#include "app/ui/activity_strip.h"
#include "app/ui/clips_window.h"
#include "app/ui/lane_heat.h"
#include "app/ui/set_activity.h"
#include "app/ui/set_controller.h"
#include "app/ui/set_timeline.h"
#include "tests/ui/window_fixture.h"

namespace {

constexpr uint32_t kStart = 1767323045;

TEST(LaneHeat, ColumnsTakeTheHighestScoreOfTheirFramesInView)
{
    // A minute over 600 pixels: 100 ms a pixel; the clip's 60 frames span
    // its first 6 s, one frame a column.
    SET_CLIP clip;
    clip.haveTime = true, clip.startMs = 1000000, clip.durationMs = 6000, clip.frames = 60;
    std::vector<uint16_t> scores(60);
    for (size_t f = 0; f < scores.size(); ++f)
        scores[f] = uint16_t(f % 7 * 100);
    scores[5] = kNoActivityScore;
    auto layout = [&](double width) {
        CTimelineLayout l;
        l.SetExtent(clip.startMs, clip.startMs + 60000);
        l.SetAxis(0, width);
        return l;
    };
    struct CASE {
        const char* name;
        double width;
        size_t scoreCount;  // scores given (the clip has 60 frames)
        int framesPerColumn;
        size_t columns;
    };
    const CASE cases[] = {
        {"a frame a column", 600, 60, 1, 59},  // frame 5 has no picture
        {"two frames a column", 300, 60, 2, 30},
        {"scores past the clip's frames are left out", 600, 80, 1, 59},
        {"a scan cut short", 600, 20, 1, 19},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint16_t> given = scores;
        given.resize(c.scoreCount, 9999);
        const std::vector<HEAT_COLUMN> cols = LaneHeat(clip, given, layout(c.width), 0, int(c.width));
        ASSERT_EQ(cols.size(), c.columns);
        for (const HEAT_COLUMN& col : cols) {
            uint16_t top = 0;
            for (int k = 0; k < c.framesPerColumn; ++k) {
                const size_t f = size_t(col.x * c.framesPerColumn + k);
                if (f < std::min<size_t>(60, c.scoreCount) && scores[f] != kNoActivityScore)
                    top = std::max(top, scores[f]);
            }
            EXPECT_EQ(col.score, top) << "column " << col.x;
        }
    }
    // A clip of 1 s frames starting mid-view and going on past its end,
    // about 8 columns a frame: the columns from its start to the axis' end,
    // but those only of the frame without a picture, each with the highest
    // score of the one or two frames it overlaps.
    SET_CLIP slow = clip;
    slow.durationMs = 60000;
    CTimelineLayout wide;
    wide.SetExtent(slow.startMs - 30000, slow.startMs + 30000);
    wide.SetAxis(50, 500);
    const std::vector<HEAT_COLUMN> cols = LaneHeat(slow, scores, wide, 50, 550);
    ASSERT_GE(cols.size(), 240u);
    EXPECT_EQ(cols.front().x, 300);
    EXPECT_EQ(cols.back().x, 550);
    int gaps = 0;
    for (size_t k = 1; k < cols.size(); ++k) {
        if (cols[k].x == cols[k - 1].x + 1)
            continue;
        ++gaps;  // frame 5's, between frame 4's and frame 6's
        EXPECT_EQ(cols[k - 1].score, 400);
        EXPECT_EQ(cols[k].score, 600);
    }
    EXPECT_EQ(gaps, 1);
    for (const HEAT_COLUMN& col : cols) {
        const int64_t f0 = FrameAtMs(slow, wide.MsAt(col.x)), f1 = FrameAtMs(slow, wide.MsAt(col.x + 1) - 1);
        ASSERT_LE(f1 - f0, 1);
        uint16_t top = 0;
        for (int64_t f = f0; f <= f1; ++f)
            top = std::max(top, scores[size_t(f)] == kNoActivityScore ? uint16_t(0) : scores[size_t(f)]);
        EXPECT_EQ(col.score, top) << "column " << col.x;
    }
    // A clip outside the view has no heat.
    SET_CLIP later = clip;
    later.startMs += 120000;
    EXPECT_TRUE(LaneHeat(later, scores, layout(600), 0, 600).empty());
}

class SetHeatWindow : public CWindowFixture {
protected:
    SetHeatWindow() : CWindowFixture("setheat") {}

    void SetUp() override
    {
        CWindowFixture::SetUp();
        ::setenv("QUORVEX_CACHE_DIR", (m_dir + "/cache").c_str(), 1);
        m_sets = std::make_unique<CSetController>(*m_dialog);
    }
    void TearDown() override
    {
        m_sets.reset();
        CWindowFixture::TearDown();
    }
    // A 4 s scene clip (CIF, 25 fps) of a camera with an object on view
    // from frame `from` to `to`.
    std::string SceneClip(const std::string& name, int camera, uint32_t start, int from, int to)
    {
        return Clip("evidence/" + name, "--size 352x288 --fps 25 --gop 25 --frames 100 --no-audio --scene"
                                        " --scene-object " + std::to_string(from) + "-" + std::to_string(to) +
                                            "@20,60,64x64:3,1 --camera " + std::to_string(camera) +
                                            " --start " + std::to_string(start));
    }
    std::unique_ptr<CSetController> m_sets;
};

TEST_F(SetHeatWindow, TheBackgroundScanCancelsAtOnceAndPassesOverWhatIsNoClip)
{
    std::filesystem::create_directories(m_dir + "/evidence");
    const std::string a = SceneClip("a.exp", 0, kStart, 10, 40);
    const std::string notClip = m_dir + "/evidence/notes.exp";
    std::FILE* f = std::fopen(notClip.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("not a clip\n", f);
    std::fclose(f);
    CSetActivity scans;
    scans.Start({a, notClip});
    scans.Cancel();
    EXPECT_FALSE(scans.Running());
    EXPECT_FALSE(scans.ScoresOf(notClip));
    scans.Start({notClip, a});
    ASSERT_TRUE(WaitEvents([&] { return !scans.Running(); }, 30000));
    EXPECT_EQ(scans.Done(), 2u);
    EXPECT_FALSE(scans.ScoresOf(notClip));
    ASSERT_TRUE(scans.ScoresOf(a));
    EXPECT_EQ(scans.ScoresOf(a)->size(), 100u);
}

TEST_F(SetHeatWindow, EveryLaneShowsItsClipsScoresAsTheyAreScanned)
{
    std::filesystem::create_directories(m_dir + "/evidence");
    const std::vector<std::string> clips = {SceneClip("a.exp", 0, kStart, 10, 40),
                                            SceneClip("b.exp", 1, kStart + 1, 50, 90)};
    m_sets->OpenSet({QString::fromStdString(m_dir + "/evidence")});
    CSetTimeline* timeline = m_sets->Window()->Timeline();
    ASSERT_TRUE(WaitEvents([&] {
        return !m_sets->Loading() && m_sets->Set().Size() == 2 && timeline->HeatOf(0) && timeline->HeatOf(1);
    }, 30000));

    // The scores equal a scan of its own (another cache folder: not the same file read back).
    ::setenv("QUORVEX_CACHE_DIR", (m_dir + "/other-cache").c_str(), 1);
    for (size_t i = 0; i < 2; ++i) {
        const SET_CLIP c = m_sets->Set().Clip(i);
        ACTIVITY_SCAN own;
        std::string error;
        ASSERT_TRUE(ScanActivityInOrder(c.path, ACTIVITY_PARAMS{}, nullptr, &own, &error)) << error;
        EXPECT_EQ(*timeline->HeatOf(i), own.scores) << c.fileName;
        EXPECT_GT(*std::max_element(own.scores.begin(), own.scores.end()), 0) << c.fileName;
    }

    // Drawn: the band at the foot of a's bar has the colour of the highest
    // score in its column, the bar above it keeps its integrity colour.
    ASSERT_TRUE(WaitEvents([&] { return m_sets->Set().Clip(0).check.state == ClipIntegrity::Intact; }, 20000));
    timeline->resize(700, timeline->height());
    RunEvents(50);
    const SET_CLIP a = m_sets->Set().Clip(0);
    const std::vector<HEAT_COLUMN> cols = LaneHeat(a, *timeline->HeatOf(0), timeline->Layout(), 56, timeline->width() - 4);
    ASSERT_FALSE(cols.empty());
    const HEAT_COLUMN hot = *std::max_element(cols.begin(), cols.end(),
                                              [](const HEAT_COLUMN& x, const HEAT_COLUMN& y) { return x.score < y.score; });
    const int laneTop = int(timeline->Layout().LaneTop(0));
    const int laneHeight = int(timeline->Layout().LaneHeight());
    // The panel takes the check's result on its next refresh.
    QImage shot;
    EXPECT_TRUE(WaitEvents([&] {
        shot = timeline->grab().toImage();
        return shot.pixelColor(hot.x, laneTop + 6) == QColor(90, 160, 90);
    })) << "the intact colour above the band";
    EXPECT_EQ(shot.pixelColor(hot.x, laneTop + laneHeight - 5), ActivityHeatColour(hot.score));

    // Opening the set again scans (from the cache) anew; closing cancels.
    m_sets->OpenSet({QString::fromStdString(m_dir + "/evidence")});
    ASSERT_TRUE(WaitEvents([&] { return !m_sets->Loading() && timeline->HeatOf(0) && timeline->HeatOf(1); }, 30000));
    m_sets.reset();
}

}  // namespace
