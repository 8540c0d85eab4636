// AVI clips: a seek through the file's index reads the same chunk and audio
// as reading from the start, for every variant and index source; exact seek
// and stepping through the engine with the real decoders show the pictures
// of a full decode; every way to a picture is judged by its check.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/clipfiles/codec_id.h"
#include "app/playback/key_picture.h"
#include "app/playback/player_core.h"
#include "app/video/video_decoders.h"
#include "app/walk/avi_clip_walk.h"
#include "app/walk/frame_decode_loop.h"
#include "tests/avi/avi_test_util.h"
#include "tests/playback/checked_ways.h"
#include "tests/playback/engine_fakes.h"
#include "tests/support/md5_hex.h"
#include "tests/support/wait_for.h"
#include "tools/clipwriter/avi_clip.h"

using namespace std::chrono_literals;

namespace {

struct READ {
    std::vector<uint8_t> video, audio;
    uint32_t duration = 0, next = 0;
};

READ ReadOne(CAviReader& r)
{
    READ out;
    out.video.resize(1 << 20);
    out.audio.resize(64001);
    size_t v = out.video.size(), a = out.audio.size();
    EXPECT_TRUE(r.ReadFrame(out.video.data(), &v, out.audio.data(), &a, &out.duration));
    out.video.resize(v);
    out.audio.resize(a);
    out.next = r.GetNextFrameIndex();
    return out;
}

// 12 frames, key frames 0, 5 and 10.
bool MakeGroupedClip(const std::string& path, int variant, AVI_CLIP_RESULT* clip)
{
    AVI_CLIP_OPTIONS o;
    o.variant = variant;
    o.frames = 12;
    o.gop = 5;
    return MakeAviClip(path, o, clip);
}

}  // namespace

TEST(AviNavigation, SeekedReadsEqualReadsFromTheStart)
{
    for (int variant : {1, 2, 3}) {
        TempPath path(".avi");
        AVI_CLIP_OPTIONS o;
        o.variant = variant;
        o.frames = 12;
        o.gop = 4;
        o.audio = AVI_AUDIO_QA;
        o.emptyEvery = 5;
        AVI_CLIP_RESULT clip;
        ASSERT_TRUE(MakeAviClip(path.str(), o, &clip)) << clip.error;
        for (auto source : {CRiffAviFile::IndexSource::Auto, CRiffAviFile::IndexSource::Idx1Only,
                            CRiffAviFile::IndexSource::ScanOnly}) {
            CAviReader seq;
            seq.SetIndexSourceForTest(source);
            ASSERT_TRUE(seq.Open(path.str()));
            std::vector<std::pair<uint32_t, READ>> walk;
            while (seq.GetNextFrameIndex() < seq.GetFrameCount()) {
                const uint32_t f = seq.GetNextFrameIndex();
                walk.emplace_back(f, ReadOne(seq));
            }
            CAviReader sought;
            sought.SetIndexSourceForTest(source);
            ASSERT_TRUE(sought.Open(path.str()));
            for (size_t i = walk.size(); i-- > 0;) {
                sought.SeekFrame(walk[i].first);
                const READ r = ReadOne(sought);
                EXPECT_EQ(r.video, walk[i].second.video) << variant << " frame " << walk[i].first;
                EXPECT_EQ(r.audio, walk[i].second.audio) << variant << " frame " << walk[i].first;
                EXPECT_EQ(r.duration, walk[i].second.duration);
                EXPECT_EQ(r.next, walk[i].second.next);
            }
        }
    }
}

TEST(AviNavigation, ExactSeekAndStepsShowTheFullDecodesPictures)
{
    for (int variant : {2, 3}) {
        TempPath path(".avi");
        AVI_CLIP_RESULT clip;
        ASSERT_TRUE(MakeGroupedClip(path.str(), variant, &clip)) << clip.error;

        std::vector<std::string> reference;
        CFrameDecodeLoop loop(PictureFormat::Yuy2);
        CAviClipWalker walker;
        ASSERT_TRUE(walker.Run(path.str(), [&](const AVI_WALK_FRAME& f) {
            if (loop.DecodeAviChunk(f.chunk, f.size, walker.Variant(), walker.CheckBlockSize()) ==
                FrameOutcome::Decoded)
                reference.push_back(Md5Hex(loop.Picture(), loop.PictureSize()));
        }));
        ASSERT_EQ(reference.size(), 12u);

        RecordingView view;
        FakeAudio audio;
        auto video = std::make_unique<CVideoDecoders>();
        video->SelectFormat(PictureFormat::Yuy2);
        CPlayerCore core(view, audio, std::move(video));
        core.Start();
        core.OpenCurrentPath(path.str());
        ASSERT_TRUE(WaitFor([&] { return core.m_nTotalFrames.load() > 0; }));
        core.Pause();  // exact seeks and steps of a paused clip stay paused
        ASSERT_TRUE(WaitFor([&] { return core.Thread().Idle(); }));
        auto held = [&] {
            std::vector<uint8_t> bytes;
            int w = 0, h = 0;
            HeldFormat format;
            return core.Render().CopyHeldPicture(bytes, &w, &h, &format) ? Md5Hex(bytes.data(), bytes.size())
                                                                          : std::string("none");
        };
        for (int v : {6, 0, 11, 4, 5}) {
            core.ExactSeek(v);
            ASSERT_TRUE(WaitFor([&] { return core.Thread().Idle(); }));
            EXPECT_EQ(held(), reference[size_t(v)]) << "variant " << variant << " frame " << v;
        }
        // From 5 back over key frame 5 to 3, then forward again to 7.
        for (int v : {4, 3}) {
            core.StepFrame(-1);
            ASSERT_TRUE(WaitFor([&] { return core.Thread().Idle(); }));
            EXPECT_EQ(held(), reference[size_t(v)]) << "back to " << v;
        }
        for (int v : {4, 5, 6, 7}) {
            core.StepFrame(1);
            ASSERT_TRUE(WaitFor([&] { return core.Thread().Idle(); }));
            EXPECT_EQ(held(), reference[size_t(v)]) << "forward to " << v;
        }
        EXPECT_TRUE(audio.played.empty());
        core.Shutdown();
    }
}

TEST(AviNavigation, KeyPicturesAreTheGroupStarts)
{
    for (const auto& [variant, codec] : {std::pair{2, CODEC_FAMILY4}, std::pair{3, CODEC_FAMILY5}}) {
        TempPath path(".avi");
        AVI_CLIP_RESULT clip;
        ASSERT_TRUE(MakeGroupedClip(path.str(), variant, &clip)) << clip.error;
        ASSERT_EQ(clip.pictures.size(), 12u);
        for (size_t i = 0; i < clip.pictures.size(); ++i) {
            EXPECT_EQ(IsKeyPicture(codec, clip.pictures[i].data(), clip.pictures[i].size()), i % 5 == 0)
                << "variant " << variant << " picture " << i;
        }
    }
    const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xD9};
    EXPECT_TRUE(IsKeyPicture(CODEC_MJPEG, jpeg, sizeof jpeg));
    EXPECT_FALSE(IsKeyPicture(CODEC_G726, jpeg, sizeof jpeg));
}

TEST(AviNavigation, EveryWayToADamagedPictureRaisesTheNotice)
{
    // Variant 3: digests on the key frames 0, 5, 10, CRCs on the delta
    // frames; delta frames 7 and 11 (the last) are damaged.
    TempPath path(".avi");
    AVI_CLIP_RESULT clip;
    ASSERT_TRUE(MakeGroupedClip(path.str(), 3, &clip)) << clip.error;
    for (size_t f : {7u, 11u})
        ASSERT_TRUE(FlipAviFrameByte(path.str(), clip, f, clip.videoSizes[f] - 1));

    RecordingView view;
    FakeAudio audio;
    auto video = std::make_unique<FlatVideo>();
    video->w = 352, video->h = 288;
    CPlayerCore core(view, audio, std::move(video));
    core.Start();
    core.OpenCurrentPath(path.str());
    ASSERT_TRUE(WaitFor([&] { return core.m_nTotalFrames.load() > 0; }));
    core.Pause();
    ASSERT_TRUE(SettleEngine(core));

    const auto seek = [&](int v) { core.ExactSeek(v); };
    const auto step = [&](int d) { core.StepFrame(d); };
    const std::vector<WAY_TO_A_PICTURE> ways = {
        {"exact seek", {}, [&] { seek(7); }, 7, true},
        {"exact seek beside it", {}, [&] { seek(8); }, 8, false},
        // The exact seek to 9 keeps 5 to 9 in the cache.
        {"step back to a cached picture", [&] { seek(9), step(-1); }, [&] { step(-1); }, 7, true},
        // Read while the check was off, shown with it on.
        {"step forward to a cached picture", [&] { seek(9), step(-1), step(-1), step(-1); },
         [&] { step(1); }, 7, true},
        {"step back to a cached intact picture", [&] { seek(6); }, [&] { step(-1); }, 5, false},
        {"step forward by decoding", [&] { seek(6); }, [&] { step(1); }, 7, true},
        {"last frame", [&] { seek(6); }, [&] { core.Last(); }, 11, true},
        {"first frame, then play", [&] { core.First(); }, [&] { core.Play(); }, 7, true, 6},
    };
    ExpectEveryWayChecked(core, view, ways);
    core.Shutdown();
}
