// Clips whose stream headers (MPEG-4 VOL, H.264 SPS/PPS) only the first key
// frame carries, or that begin with delta frames: every way of starting the
// decoders later in the clip (a range, the group pool at 1 and 4 threads,
// exact seek and stepping back through the engine, an export range) gives
// the full decode's picture for every frame it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/cli/picture_walk.h"
#include "app/clipfiles/header_sniff.h"
#include "app/clipfiles/export_reader.h"
#include "app/clipfiles/record_index.h"
#include "app/export/clip_export.h"
#include "app/playback/player_core.h"
#include "app/video/video_decoders.h"
#include "app/walk/avi_clip_walk.h"
#include "app/walk/walk_queue.h"
#include "tests/playback/engine_fakes.h"
#include "tests/support/md5_hex.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_for.h"

namespace {

// The full decode shows kFrames - m_lead pictures: 50 without leading deltas, 45 with 5.
constexpr int kFrames = 50;
constexpr int kGop = 10;  // key frames 0, 10, 20, 30, 40 (without lead deltas)

// One kind of clip. Its name also becomes the test name, with every character that is not
// alphanumeric turned into '_'.
struct SHAPE {
    const char* name;
    const char* args;  // qv-clipwriter options besides the common ones
    bool avi;
    bool exportRange;  // the export can encode from our pictures
};

// Only the two MPEG-4 export shapes have exportRange; the AVI shapes skip the record-index test
// and the pool fallback checks.
const SHAPE kShapes[] = {
    {"plain MPEG-4", "--model QM2070 --mpeg4 --size 352x288", false, true},
    {"multi-stream MPEG-4", "--model KVRT900 --size 352x288", false, true},
    {"H.264", "--model QM2070 --size 352x288", false, false},
    {"H.264 with length header", "--model VM3300 --size 352x288", false, false},
    {"AVI variant 1 MPEG-4", "--avi 1 --size 352x288", true, false},
    {"AVI variant 2 H.264", "--avi 2 --size 352x288", true, false},
    {"AVI variant 3 H.264", "--avi 3 --size 352x288", true, false},
};

// Pictures by the frame they come from: the export record index, or the
// AVI video frame.
using PICTURES = std::map<uint32_t, std::string>;

// Pictures are compared by the MD5 of their bytes, so the maps hold short strings instead of whole
// pictures.
std::string Md5Of(const CFrameDecodeLoop& loop) { return Md5Hex(loop.Picture(), loop.PictureSize()); }

// True when the clip writer made the clip.
bool MakeClip(const std::string& path, const std::string& args)
{
    // Output is thrown away; only the exit status says whether the clip exists.
    int code = -1;
    Shell(std::string(QV_CLIPWRITER) + " " + path + " " + args + " >/dev/null 2>&1", &code);
    return code == 0;
}

// A sequential walk from the start, and the reference for every later start. Each picture's digest
// is stored under its walk index.
PICTURES FullDecode(const std::string& path)
{
    PICTURES all;
    CPictureWalker walker(PictureFormat::Yuy2);
    walker.Run(path, [&](const WALK_PICTURE& p, const CFrameDecodeLoop& loop) {
        all[p.index] = Md5Of(loop);
        return true;
    });
    return all;
}

// Every picture of got equals the full decode's picture of its frame; got
// holds `count` of them.
void ExpectSame(const PICTURES& full, const PICTURES& got, size_t count, const std::string& what)
{
    // The count is checked apart from the contents, so a start that shows too few pictures fails
    // even when each one it shows is right.
    EXPECT_EQ(got.size(), count) << what;
    for (const auto& [frame, md5] : got) {
        const auto it = full.find(frame);
        // A frame the full decode never showed stops this comparison, since its digest has nothing
        // to match.
        ASSERT_NE(it, full.end()) << what << ": frame " << frame << " is not in the full decode";
        EXPECT_EQ(md5, it->second) << what << ": frame " << frame;
    }
}

// Parameters are a shape and a number of leading delta frames, 0 or 5 (see the instantiation at
// the end).
class StreamHeaders : public ::testing::TestWithParam<std::tuple<SHAPE, int>> {
protected:
    void SetUp() override
    {
        // Each test writes its own clip into its own temporary directory, so tests share no files.
        const auto& [shape, leadDeltas] = GetParam();
        m_shape = shape;
        m_lead = leadDeltas;
        m_path = m_dir / (m_shape.avi ? "clip.avi" : "clip.exp");
        std::string args = std::string(m_shape.args) + " --frames " + std::to_string(kFrames) + " --gop " +
                           std::to_string(kGop) + " --no-audio --headers-once";
        // Without lead deltas a clip writer failure is fatal; with them, a writer that refuses the
        // option only skips the test.
        if (m_lead) {
            args += " --lead-deltas " + std::to_string(m_lead);
            if (!MakeClip(m_path, args))
                GTEST_SKIP() << "the clip writer makes no clips that begin with delta frames";
        } else {
            ASSERT_TRUE(MakeClip(m_path, args)) << args;
        }
        m_full = FullDecode(m_path);
        // Expects no picture from the m_lead leading delta frames, since they come before any key
        // frame.
        ASSERT_EQ(m_full.size(), size_t(kFrames - m_lead)) << "the full decode shows every picture";
    }
    // The engine's view of a frame: export frames are records (no audio).
    uint32_t FrameKey(int64_t videoFrame) const { return uint32_t(videoFrame + (m_shape.avi ? 0 : 1)); }

    // Copied from the parameter in SetUp; the tests branch on avi and exportRange.
    SHAPE m_shape{};
    int m_lead = 0;
    TempDir m_dir;
    std::string m_path;
    // Digests of the full decode, filled once per test in SetUp.
    PICTURES m_full;
};

}  // namespace

// The first key frame sits after the lead deltas, later key frames exist, and the latest header
// frame at or before the last frame is still the first key frame, which is how the clip shows that
// only it carries the headers.
TEST_P(StreamHeaders, OnlyTheFirstKeyFrameCarriesThem)
{
    // AVI clips have no record index here, so this test passes without checks.
    if (m_shape.avi)
        return;
    CWalkQueue queue;
    CExportReader reader(nullptr, &queue);
    ASSERT_TRUE(reader.Open(m_path));
    CRecordIndex index;
    index.Build(m_path, reader.Layout());
    const int64_t first = index.KeyFrameAtOrAfter(0);
    EXPECT_EQ(first, m_lead);
    EXPECT_GT(index.KeyFrameAtOrBefore(kFrames - 1), first) << "more key frames follow";
    EXPECT_EQ(index.HeaderFrameAtOrBefore(kFrames - 1), first);
    EXPECT_EQ(index.HeaderFrameAtOrBefore(uint64_t(first)), first);
}

// Ranges are inclusive and not shifted by m_lead: 27..38 is 12 pictures, 30..30 is one, 11..44 is
// 34. The ranges are compared by walk index against the full decode.
TEST_P(StreamHeaders, RangesAndGroupsDecodeAsTheFullRun)
{
    // Ranges from within a later group, and from a key frame; numbers of
    // pictures, as the walker counts them, all of which decode here.
    for (const auto& [from, to] : {std::pair<long long, long long>{27, 38}, {30, 30}, {11, 44}}) {
        const std::string what = std::string(m_shape.name) + " " + std::to_string(from) + ".." + std::to_string(to);
        const size_t count = size_t(to - from + 1);
        PICTURES range;
        CPictureWalker walker(PictureFormat::Yuy2);
        walker.Run(m_path, [&](const WALK_PICTURE& p, const CFrameDecodeLoop& loop) {
            range[p.index] = Md5Of(loop);
            return true;
        }, from, to);
        ExpectSame(m_full, range, count, what + " sequential");

        for (int threads : {1, 4}) {
            PICTURES pooled;
            CPictureWalker pool(PictureFormat::Yuy2);
            pool.RunParallel(
                m_path, threads, [](const WALK_PICTURE&, const CFrameDecodeLoop& loop, int) {
                    return PICTURE_WORK{0, Md5Of(loop)};
                },
                [&](const WALK_PICTURE& p, PICTURE_WORK& made) {
                    pooled[p.index] = made.bytes;
                    return true;
                },
                from, to);
            ExpectSame(m_full, pooled, count, what + " threads " + std::to_string(threads));
            // Fallback is checked only with more than one thread and only for export clips.
            if (threads > 1 && !m_shape.avi) {
                EXPECT_FALSE(pool.FellBack()) << what << ": the groups decode on the pool";
            }
        }
    }
    // The whole clip on the pool.
    PICTURES pooled;
    CPictureWalker pool(PictureFormat::Yuy2);
    pool.RunParallel(
        m_path, 4, [](const WALK_PICTURE&, const CFrameDecodeLoop& loop, int) { return PICTURE_WORK{0, Md5Of(loop)}; },
        [&](const WALK_PICTURE& p, PICTURE_WORK& made) {
            pooled[p.index] = made.bytes;
            return true;
        });
    // The whole clip on the pool must give every picture the full decode gave.
    ExpectSame(m_full, pooled, m_full.size(), std::string(m_shape.name) + " whole clip, threads 4");
    if (!m_shape.avi) {
        EXPECT_FALSE(pool.FellBack()) << m_shape.name;
    }
}

TEST_P(StreamHeaders, ExactSeekAndStepsBackShowTheFullRunsPictures)
{
    // The engine runs on fakes for view and audio, with real YUY2 decoders.
    RecordingView view;
    FakeAudio audio;
    auto video = std::make_unique<CVideoDecoders>();
    video->SelectFormat(PictureFormat::Yuy2);
    CPlayerCore core(view, audio, std::move(video));
    core.Start();
    core.OpenCurrentPath(m_path);
    // Seeks need the frame total (AVI) or the complete record index (export) before they can go
    // anywhere.
    if (m_shape.avi) {
        ASSERT_TRUE(WaitFor([&] { return core.m_nTotalFrames.load() > 0; }));
    } else {
        ASSERT_TRUE(WaitFor([&] { return core.Thread().Index().Complete(); }));
    }
    // Pausing and waiting for idle keeps playback from replacing the held picture between a seek
    // and the comparison.
    core.Pause();
    ASSERT_TRUE(WaitFor([&] { return core.Thread().Idle(); }));
    // Digest of the picture the renderer holds, or "none" when it holds none, which then differs
    // from any expected digest.
    auto held = [&] {
        std::vector<uint8_t> bytes;
        int w = 0, h = 0;
        HeldFormat format;
        return core.Render().CopyHeldPicture(bytes, &w, &h, &format) ? Md5Hex(bytes.data(), bytes.size())
                                                                      : std::string("none");
    };
    // Maps a video frame to its full-decode key through FrameKey.
    auto expected = [&](int64_t v) {
        const auto it = m_full.find(FrameKey(v));
        return it == m_full.end() ? std::string("not in the full decode") : it->second;
    };
    // Latest first, so that no earlier decode has shown the decoders the headers.
    for (int64_t v : {42, 33, 40, 21, 12}) {
        // Shifted by m_lead so each position stays the same distance from its key frame as without
        // leads.
        v += m_lead;
        core.ExactSeek(int(v));
        ASSERT_TRUE(WaitFor([&] { return core.Thread().Idle(); }));
        EXPECT_EQ(held(), expected(v)) << m_shape.name << ": exact seek to " << v;
    }
    // Back from 32 over key frames 30 and 20 to 18.
    core.ExactSeek(int(32 + m_lead));
    ASSERT_TRUE(WaitFor([&] { return core.Thread().Idle(); }));
    // Each StepFrame(-1) moves back one frame; after the seek to 32 the loop expects 31 down to
    // 18, crossing key frames 30 and 20.
    for (int64_t v = 31; v >= 18; --v) {
        core.StepFrame(-1);
        ASSERT_TRUE(WaitFor([&] { return core.Thread().Idle(); }));
        EXPECT_EQ(held(), expected(v + m_lead)) << m_shape.name << ": back to " << v + m_lead;
    }
    // Stops the engine's thread before core and fakes are destroyed.
    core.Shutdown();
}

TEST_P(StreamHeaders, AnExportRangeHasEveryPicture)
{
    if (!m_shape.exportRange)
        return;
    CLIP_EXPORT_OPTIONS o;
    o.clip = m_path;
    o.out = m_dir / "range.mp4";
    // The range 27..38 plus m_lead is 12 frames, all after the first key frame, so every one must
    // decode.
    o.from = 27 + m_lead;
    o.to = 38 + m_lead;
    CLIP_EXPORT_RESULT res;
    ASSERT_TRUE(ExportClip(o, &res)) << res.error;
    EXPECT_EQ(res.undecodable, 0) << m_shape.name;
    EXPECT_EQ(res.pictures, 12) << m_shape.name;
}

TEST(StreamHeaderSniff, FindsHeadersByTheirStartCodes)
{
    struct CASE {
        const char* what;
        std::vector<uint8_t> bytes;
        int family;
        bool carries;
    };
    // The first case's bytes, reused below to build the reversed and late cases.
    const std::vector<uint8_t> vol = {0, 0, 1, 0xB0, 1, 0, 0, 1, 0, 0, 0, 1, 0x20, 0, 0xC4};
    std::vector<uint8_t> reversed = vol;
    // Padded to 16 bytes, then each 4-byte word's byte order is reversed, so the start codes read
    // right only for the family that undoes that reversal.
    reversed.resize(16);
    for (size_t i = 0; i < reversed.size(); i += 4)
        std::reverse(reversed.begin() + long(i), reversed.begin() + long(i) + 4);
    // kHeaderSniffBytes of filler before the header, which puts it past the bytes the sniffer
    // looks at.
    std::vector<uint8_t> late(kHeaderSniffBytes, 0x55);
    late.insert(late.end(), vol.begin(), vol.end());
    const CASE cases[] = {
        {"VOL", vol, 5, true},
        {"GOV and VOP only", {0, 0, 1, 0xB3, 0, 0x10, 0, 0, 0, 1, 0xB6, 0x10}, 5, false},
        {"SPS", {0, 0, 0, 1, 0x67, 0x42, 0, 0x1E}, 5, true},
        {"PPS after an access unit delimiter", {0, 0, 0, 1, 9, 0x10, 0, 0, 0, 1, 0x68, 0xCE}, 4, true},
        {"IDR slice only", {0, 0, 0, 1, 0x65, 0x88, 0x84}, 5, false},
        // A length header whose bytes read 00 00 01 67 is no SPS.
        {"length header", {0, 0, 1, 0x67, 0, 0, 0, 0, 0, 0, 0, 1, 0x65, 0x88}, 4, false},
        {"nal_ref_idc 0", {0, 0, 0, 1, 0x07, 0x42}, 5, false},
        {"family 2 reversed words", reversed, 2, true},
        {"reversed words outside family 2", reversed, 5, false},
        {"past the bytes looked at", late, 5, false},
    };
    // Each case checks the sniffer's answer for its family; the message names the case.
    for (const CASE& c : cases)
        EXPECT_EQ(PayloadMayCarryStreamHeaders(c.bytes.data(), c.bytes.size(), c.family), c.carries) << c.what;
}

// 7 shapes times 2 lead counts give 14 instances. "plain MPEG-4" with leads becomes
// "plain_MPEG_4_lead_deltas".
INSTANTIATE_TEST_SUITE_P(Shapes, StreamHeaders, ::testing::Combine(::testing::ValuesIn(kShapes), ::testing::Values(0, 5)),
                         [](const ::testing::TestParamInfo<std::tuple<SHAPE, int>>& param) {
                             std::string name = std::get<0>(param.param).name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name + (std::get<1>(param.param) ? "_lead_deltas" : "");
                         });
