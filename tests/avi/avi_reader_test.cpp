// CAviReader and the RIFF reader under it on clips written by our AVI
// writer: what is refused, the extension record, the empty-frame look-ahead,
// the audio of each frame interval and the three ways to find the samples.
#include <gtest/gtest.h>

#include "platform/last_error.h"
#include "tests/avi/avi_test_util.h"

namespace {

std::vector<std::vector<uint8_t>> Frames(int n, size_t size = 100)
{
    std::vector<std::vector<uint8_t>> v;
    for (int i = 0; i < n; ++i)
        v.push_back(PlainChunk(size, uint8_t(i)));
    return v;
}

TEST(AviReader, RefusesFilesThatAreNotTheRecorders)
{
    struct Case {
        const char* name;
        void (*change)(AVI_WRITER_OPTIONS&);
        int error;
    } cases[] = {
        {"three streams", [](AVI_WRITER_OPTIONS& o) { o.audioHandler = AVI_AUDIO_QA, o.extraStreams = 1; }, 13},
        {"unknown handler", [](AVI_WRITER_OPTIONS& o) { o.videoHandler = FourCc("XVID"); }, 13},
        {"audio starts at 5", [](AVI_WRITER_OPTIONS& o) { o.audioHandler = AVI_AUDIO_QB, o.audioStart = 5; }, 13},
        {"video starts at 1", [](AVI_WRITER_OPTIONS& o) { o.videoStart = 1; }, 13},
        {"audio handler QC", [](AVI_WRITER_OPTIONS& o) { o.audioHandler = 'Q' | 'C' << 8; }, 13},
        {"EXT1 length word 20", [](AVI_WRITER_OPTIONS& o) { o.ext1 = true, o.ext1Length = 20; }, 13},
        {"frame rate 0", [](AVI_WRITER_OPTIONS& o) { o.rate = 0; }, 13},
    };
    for (const Case& c : cases) {
        TempPath path(".avi");
        AVI_WRITER_OPTIONS opt;
        c.change(opt);
        ASSERT_TRUE(WriteAvi(path.str(), opt, Frames(3), 100)) << c.name;
        CAviReader reader;
        EXPECT_FALSE(reader.Open(path.str())) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
        EXPECT_EQ(reader.GetFrameCount(), 0u) << c.name;
    }
}

TEST(AviReader, RefusesWhatIsNotAnAviFileWithAccessError)
{
    TempPath path(".avi");
    AVI_WRITER_OPTIONS opt;
    ASSERT_TRUE(WriteAvi(path.str(), opt, Frames(3)));
    CAviReader reader;
    ASSERT_TRUE(reader.Open(path.str()));
    reader.Close();
    // Cut inside the header list, then not RIFF at all, then missing.
    ASSERT_TRUE(TruncateFile(path.str(), 100));
    EXPECT_FALSE(reader.Open(path.str()));
    EXPECT_EQ(GetLastError(), 5);
    FlipFileByte(path.str(), 0);
    EXPECT_FALSE(reader.Open(path.str()));
    EXPECT_EQ(GetLastError(), 5);
    EXPECT_FALSE(reader.Open("/nonexistent/clip.avi"));
    EXPECT_EQ(GetLastError(), 5);
}

TEST(AviReader, ExtensionRecord)
{
    TempPath path(".avi");
    AVI_WRITER_OPTIONS opt;
    ASSERT_TRUE(WriteAvi(path.str(), opt, Frames(2)));
    CAviReader reader;
    ASSERT_TRUE(reader.Open(path.str()));
    EXT1_RECORD ext;
    EXPECT_EQ(reader.GetExtension(&ext), 0u);
    EXPECT_EQ(reader.GetVariant(), 3);
    EXPECT_FALSE(reader.HasAudio());

    opt.ext1 = true, opt.checkBlockSize = 32, opt.ipch = true, opt.ipCamera = 77;
    opt.variant = 2;
    ASSERT_TRUE(WriteAvi(path.str(), opt, Frames(2)));
    ASSERT_TRUE(reader.Open(path.str()));
    EXPECT_EQ(reader.GetExtension(&ext), 24u);
    EXPECT_EQ(ext.checkBlockSize, 32u);
    EXPECT_EQ(std::string(ext.infoTag, 4), "IPCH");
    EXPECT_EQ(ext.ipCamera, 77u);
    EXPECT_EQ(reader.GetVariant(), 2);
}

TEST(AviReader, EmptyFramesExtendTheDurationToTheNextPicture)
{
    TempPath path(".avi");
    AVI_WRITER_OPTIONS opt;  // 25 frames per second
    auto frames = Frames(6);
    frames[2] = {};
    frames[3] = {1, 0, 0, 0};  // at most 4 bytes: empty too
    ASSERT_TRUE(WriteAvi(path.str(), opt, frames));
    CAviReader reader;
    ASSERT_TRUE(reader.Open(path.str()));
    ASSERT_EQ(reader.GetFrameCount(), 6u);
    std::vector<uint8_t> video(1000);
    size_t vs = video.size(), as = 0;
    uint32_t duration = 0;
    reader.SeekFrame(1);
    ASSERT_TRUE(reader.ReadFrame(video.data(), &vs, nullptr, &as, &duration));
    EXPECT_EQ(vs, frames[1].size());
    EXPECT_EQ(0, std::memcmp(video.data(), frames[1].data(), vs));
    EXPECT_EQ(duration, 120u);
    EXPECT_EQ(reader.GetNextFrameIndex(), 4u);

    // The last frame: duration 0, then the end of the clip.
    reader.SeekFrame(5);
    vs = video.size();
    ASSERT_TRUE(reader.ReadFrame(video.data(), &vs, nullptr, &as, &duration));
    EXPECT_EQ(duration, 0u);
    vs = video.size();
    EXPECT_FALSE(reader.ReadFrame(video.data(), &vs, nullptr, &as, &duration));
    EXPECT_EQ(GetLastError(), 38);

    // A buffer too small for the picture is a read failure.
    reader.SeekFrame(0);
    vs = 10;
    EXPECT_FALSE(reader.ReadFrame(video.data(), &vs, nullptr, &as, &duration));
    EXPECT_EQ(GetLastError(), 5);
}

TEST(AviReader, AudioOfEachFrameInterval)
{
    struct Case {
        int variant;
        uint32_t handler, sampleSize;
        size_t perFrame;  // the variant's bytes per second / 25
    } cases[] = {
        {1, AVI_AUDIO_QA, 1, 320},
        {2, AVI_AUDIO_QB, 1, 205},
        {3, AVI_AUDIO_QB, 1, 640},
        {1, AVI_AUDIO_PCM, 2, 640},
        {3, AVI_AUDIO_PCM, 1, 640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant * 100 + int(c.handler));
        TempPath path(".avi");
        AVI_WRITER_OPTIONS opt;
        opt.variant = c.variant, opt.audioHandler = c.handler, opt.audioSampleSize = c.sampleSize;
        std::vector<uint8_t> audio;
        ASSERT_TRUE(WriteAvi(path.str(), opt, Frames(10), c.perFrame, &audio));
        CAviReader reader;
        ASSERT_TRUE(reader.Open(path.str()));
        EXPECT_EQ(reader.IsPcmAddressed(), c.handler == AVI_AUDIO_PCM);
        EXPECT_EQ(reader.AudioTotalBytes(), audio.size());
        const uint64_t bps = c.handler == AVI_AUDIO_PCM ? 16000 : FindAviVariant(c.variant)->bytesPerSecond;
        EXPECT_EQ(reader.AudioDurationMs(), (audio.size() * 1000 + bps - 1) / bps);
        std::vector<uint8_t> video(1000), got(64001);
        size_t delivered = 0;
        for (uint32_t f = 0; f < 10; ++f) {
            size_t vs = video.size(), as = got.size();
            uint32_t duration = 0;
            ASSERT_TRUE(reader.ReadFrame(video.data(), &vs, got.data(), &as, &duration));
            EXPECT_EQ(duration, f < 9 ? 40u : 0u);
            if (f == 9) {
                EXPECT_EQ(as, 0u) << "the last frame comes without audio";
                break;
            }
            const AVI_VARIANT* v = FindAviVariant(c.variant);
            const size_t start = f * 40 * bps / 1000 / v->alignment * v->alignment;
            const size_t end = (f + 1) * 40 * bps / 1000 / v->alignment * v->alignment;
            ASSERT_EQ(as, end - start) << f;
            EXPECT_EQ(0, std::memcmp(got.data(), audio.data() + start, as)) << f;
            delivered += as;
        }
        if (c.variant == 1 && c.handler == AVI_AUDIO_QA) {
            EXPECT_EQ(delivered, 9u * 320);
        }
    }
}

TEST(AviReader, IndexSourcesAgree)
{
    TempPath path(".avi");
    AVI_WRITER_OPTIONS opt;
    opt.audioHandler = AVI_AUDIO_QB;
    auto frames = Frames(8, 333);  // odd sizes: padded chunks
    frames[4] = {};
    ASSERT_TRUE(WriteAvi(path.str(), opt, frames, 641));
    std::vector<std::vector<uint8_t>> seen[2];
    const CRiffAviFile::IndexSource sources[2] = {CRiffAviFile::IndexSource::Idx1Only,
                                                  CRiffAviFile::IndexSource::ScanOnly};
    for (int s = 0; s < 2; ++s) {
        CAviReader reader;
        reader.SetIndexSourceForTest(sources[s]);
        ASSERT_TRUE(reader.Open(path.str()));
        std::vector<uint8_t> video(1000), audio(64001);
        for (;;) {
            size_t vs = video.size(), as = audio.size();
            uint32_t d;
            if (!reader.ReadFrame(video.data(), &vs, audio.data(), &as, &d))
                break;
            seen[s].emplace_back(video.begin(), video.begin() + long(vs));
            seen[s].emplace_back(audio.begin(), audio.begin() + long(as));
        }
        EXPECT_EQ(GetLastError(), 38);
    }
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0].size(), 14u);  // frame 4 is passed over
}

TEST(AviReader, TruncatedClipFailsAtTheMissingFrame)
{
    TempPath path(".avi");
    AVI_WRITER_OPTIONS opt;
    CAviWriter w;
    ASSERT_TRUE(w.Create(path.str(), opt));
    for (const auto& f : Frames(6, 1000))
        w.AddVideo(f);
    ASSERT_TRUE(w.Finish());
    const uint64_t cut = w.VideoOffsets()[4] + 10;
    ASSERT_TRUE(TruncateFile(path.str(), cut));
    CAviReader reader;
    ASSERT_TRUE(reader.Open(path.str()));  // the movi list is walked up to the cut
    EXPECT_EQ(reader.GetFrameCount(), 6u);
    std::vector<uint8_t> video(2000);
    int read = 0;
    for (;;) {
        size_t vs = video.size(), as = 0;
        uint32_t d;
        if (!reader.ReadFrame(video.data(), &vs, nullptr, &as, &d))
            break;
        ++read;
    }
    EXPECT_EQ(GetLastError(), 5);
    EXPECT_EQ(read, 3) << "frame 3 looks ahead into the missing frame 4";
}

}  // namespace
