// CRecordIndex: the position it gives for n records equals where the header
// walk (SkipRecords) stands after n, at every n, for every model and check
// layout, on whole, truncated and damaged clips; its video, key-frame and
// time tables; building while another thread asks.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>

#include "app/clipfiles/export_reader.h"
#include "app/clipfiles/record_index.h"
#include "app/playback/frame_queue.h"
#include "tests/clipfiles/recording_window.h"
#include "tests/clipfiles/small_clips.h"

namespace {

// 40 records: audio every fifth, key frames every seventh video record,
// payload sizes varying.
std::vector<WRITTEN_RECORD> WriteMixedClip(const std::string& path, const EXPORT_FILE_OPTIONS& opt,
                                           int records = 40)
{
    CExportWriter w;
    EXPECT_TRUE(w.Create(path, opt)) << w.Error();
    int video = 0;
    for (int i = 0; i < records; ++i) {
        EXPORT_RECORD r;
        if (i % 5 == 4) {
            r = AudioRecord(uint32_t(i + 1));
        } else {
            r = VideoRecord(video % 7 == 0 ? 0 : 1, uint32_t(i + 1));
            ++video;
        }
        r.time = 1000 + uint32_t(i / 10);
        const auto payload = Bytes(size_t(30 + (i * 37) % 300), uint8_t(i));
        EXPECT_TRUE(w.Write(r, payload.data(), payload.size()));
    }
    EXPECT_TRUE(w.Finish());
    return w.Records();
}

// The reader's layout of the clip, for the index.
RECORD_LAYOUT LayoutOf(const std::string& path)
{
    RecordingWindow window;
    CFrameQueue queue;
    CExportReader reader(&window, &queue);
    EXPECT_TRUE(reader.Open(path)) << path;
    return reader.Layout();
}

void Truncate(const std::string& path, uint64_t size) { ASSERT_EQ(truncate(path.c_str(), off_t(size)), 0); }

// For every n up to two past the end: the walk and the index agree on where
// n records lead, and on whether they lead anywhere.
void ExpectSameAsWalk(const std::string& path, const std::string& what)
{
    RecordingWindow window;
    CFrameQueue queue;
    CExportReader reader(&window, &queue);
    ASSERT_TRUE(reader.Open(path)) << what;
    CRecordIndex index;
    index.Build(path, reader.Layout());
    ASSERT_TRUE(index.Complete());
    const uint64_t count = index.RecordCount();
    for (uint64_t n = 0; n <= count + 2; ++n) {
        ASSERT_TRUE(reader.Rewind());
        const bool walked = reader.SkipRecords(int(n));
        uint64_t offset = 0;
        bool beyond = false;
        const bool indexed = index.PositionAfter(n, &offset, &beyond);
        ASSERT_EQ(indexed, walked) << what << " n=" << n;
        EXPECT_EQ(beyond, !walked) << what << " n=" << n;
        if (walked) {
            EXPECT_EQ(offset, reader.Position()) << what << " n=" << n;
        }
    }
}

}  // namespace

TEST(RecordIndex, PositionsEqualTheHeaderWalk)
{
    const struct {
        const char* model;
        uint32_t version, keyBlock;
    } layouts[] = {
        {"KVRT900", 2, 16}, {"VM3300", 2, 16}, {"VM3300", 1, 0}, {"VM3308R", 3, 16},
        {"QM2070", 2, 16},  {"QM2080", 0, 16}, {"QM2010", 2, 8},
    };
    for (const auto& l : layouts) {
        EXPORT_FILE_OPTIONS opt;
        opt.model = l.model;
        opt.formatVersion = l.version;
        opt.keyCheckBlockSize = l.keyBlock;
        const std::string what = std::string(l.model) + " v" + std::to_string(l.version);

        TempPath whole;
        const auto written = WriteMixedClip(whole.str(), opt);
        ExpectSameAsWalk(whole.str(), what);

        // Cut inside a payload, inside a header, and on a record boundary.
        for (uint64_t cut : {written[20].payloadOffset + 5, written[30].headerOffset + 10,
                             written[33].headerOffset}) {
            TempPath cutClip;
            WriteMixedClip(cutClip.str(), opt);
            Truncate(cutClip.str(), cut);
            ExpectSameAsWalk(cutClip.str(), what + " cut at " + std::to_string(cut));
        }
    }
}

TEST(RecordIndex, StopsWhereTheWalkFailsOnADamagedLength)
{
    TempPath path;
    EXPORT_FILE_OPTIONS opt;
    CExportWriter w;
    ASSERT_TRUE(w.Create(path.str(), opt));
    for (int i = 0; i < 12; ++i) {
        EXPORT_RECORD r = VideoRecord(i % 4 ? 1 : 0, uint32_t(i + 1));
        if (i == 6)
            r.payloadLengthField = 0x7FFFFFF0;  // runs past the end of the file
        const auto p = Bytes(80, uint8_t(i));
        ASSERT_TRUE(w.Write(r, p.data(), p.size()));
    }
    ASSERT_TRUE(w.Finish());
    ExpectSameAsWalk(path.str(), "damaged length");

    CRecordIndex index;
    index.Build(path.str(), LayoutOf(path.str()));
    EXPECT_TRUE(index.Damaged());
    EXPECT_EQ(index.RecordCount(), 6u);
}

TEST(RecordIndex, VideoKeyFrameAndTimeTables)
{
    TempPath path;
    EXPORT_FILE_OPTIONS opt;
    opt.model = "VM3300";
    WriteMixedClip(path.str(), opt);  // 32 video records, key frames 0, 7, 14, 21, 28
    CRecordIndex index;
    index.Build(path.str(), LayoutOf(path.str()));
    EXPECT_FALSE(index.Damaged());
    EXPECT_EQ(index.RecordCount(), 40u);
    ASSERT_EQ(index.VideoCount(), 32u);
    uint64_t record = 0;
    ASSERT_TRUE(index.VideoRecord(4, &record));
    EXPECT_EQ(record, 5u);  // record 4 is audio
    EXPECT_EQ(index.VideoFrameOfRecord(5), 4);
    EXPECT_EQ(index.VideoFrameOfRecord(4), -1);
    EXPECT_EQ(index.KeyFrameAtOrBefore(0), 0);
    EXPECT_EQ(index.KeyFrameAtOrBefore(6), 0);
    EXPECT_EQ(index.KeyFrameAtOrBefore(7), 7);
    EXPECT_EQ(index.KeyFrameAtOrBefore(31), 28);
    EXPECT_DOUBLE_EQ(index.KeyFrameInterval(), 7.0);
    // Records 0..9 at 1000 s, 10..19 at 1001 s...; record 10 is video frame 8.
    EXPECT_EQ(index.VideoFrameAtTime(1001), 8);
    EXPECT_EQ(index.VideoFrameAtTime(999), 0);
    EXPECT_EQ(index.VideoFrameAtTime(5000), 31);
    EXPECT_LE(index.MemoryBytes(), 40u * 16 + 32 * 4 + 5 * 4);
}

TEST(RecordIndex, AnswersWhileItBuildsAndCancels)
{
    TempPath path;
    EXPORT_FILE_OPTIONS opt;
    WriteMixedClip(path.str(), opt, 20000);
    const RECORD_LAYOUT layout = LayoutOf(path.str());
    CRecordIndex index;
    index.Start(path.str(), layout);
    uint64_t last = 0;
    while (!index.Complete()) {
        const uint64_t n = index.RecordCount();
        EXPECT_GE(n, last);
        last = n;
        uint64_t offset;
        if (n > 0) {
            EXPECT_TRUE(index.PositionAfter(n - 1, &offset));
        }
        EXPECT_FALSE(index.PositionAfter(n + 5000, &offset));
        std::this_thread::yield();
    }
    EXPECT_EQ(index.RecordCount(), 20000u);
    uint64_t end = 0;
    EXPECT_TRUE(index.PositionAfter(20000, &end));
    struct stat st {};
    ASSERT_EQ(stat(path.str().c_str(), &st), 0);
    EXPECT_EQ(end, uint64_t(st.st_size));

    // A new start drops the old index; a cancel leaves nothing.
    index.Start(path.str(), layout);
    index.Cancel();
    EXPECT_EQ(index.RecordCount(), 0u);
    EXPECT_FALSE(index.Complete());
}
