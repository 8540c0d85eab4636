// CExportReader: opening every model, header normalisation, record reading
// in all count and limit modes, skipping, and the refusals of bad input.
#include <gtest/gtest.h>

#include <cstring>

#include "app/clipfiles/crc16.h"
#include "app/clipfiles/export_reader.h"
#include "app/clipfiles/md5.h"
#include "app/playback/frame_queue.h"
#include "tests/clipfiles/recording_window.h"
#include "tests/clipfiles/small_clips.h"

namespace {

// Members are built in declaration order, so window and queue exist before the reader stores their
// addresses. They are destroyed after it.
struct Fixture {
    RecordingWindow window;
    CFrameQueue queue;
    CExportReader reader{&window, &queue};
    TempPath path;
};

// Writes a clip with the given records; each payload is Bytes(len, i).
void WriteClip(const std::string& path, const EXPORT_FILE_OPTIONS& opt,
               const std::vector<std::pair<EXPORT_RECORD, size_t>>& records)
{
    CExportWriter w;
    // ASSERT in a void helper returns only from the helper. The calling test goes on, and its next
    // Open or size check is what fails.
    ASSERT_TRUE(w.Create(path, opt)) << w.Error();
    // Payloads are numbered from 1, so the first record carries Bytes(len, 1) and the second
    // Bytes(len, 2). The payload and CRC checks below rely on that.
    uint8_t seed = 1;
    for (const auto& [rec, len] : records) {
        const auto payload = Bytes(len, seed++);
        ASSERT_TRUE(w.Write(rec, payload.data(), payload.size()));
    }
    ASSERT_TRUE(w.Finish());
}

EXPORT_FILE_OPTIONS Model(const char* model)
{
    // Only the model is set; every other option keeps its default, which the tests then override
    // field by field.
    EXPORT_FILE_OPTIONS o;
    o.model = model;
    return o;
}

}  // namespace

TEST(ExportReader, OpensEveryModel)
{
    const struct {
        const char* model;
        int family, headerSize, timeMode;
    } models[] = {
        {"KVRT900", 2, 48, 0}, {"VM3300", 4, 48, 0}, {"VM3308R", 4, 64, 0},
        {"QM2070", 5, 64, 1},  {"QM2080", 5, 64, 1}, {"QM2010", 4, 48, 0},
    };
    for (const auto& m : models) {
        Fixture f;
        EXPORT_FILE_OPTIONS opt = Model(m.model);
        // Version 3 and block size 0 are written for every model. The checks below show the reader
        // replaces them for family 2 (no version) and family 5 (16-byte digests).
        opt.formatVersion = 3;
        opt.keyCheckBlockSize = 0;
        WriteClip(f.path.str(), opt, {{VideoRecord(0, 1), 100}, {VideoRecord(1, 2), 50}});
        ASSERT_TRUE(f.reader.Open(f.path.str())) << m.model;
        EXPECT_EQ(f.reader.Family(), m.family) << m.model;
        EXPECT_EQ(f.reader.FrameHeaderSize(), m.headerSize) << m.model;
        EXPECT_EQ(f.reader.TimeMode(), m.timeMode) << m.model;
        EXPECT_EQ(f.reader.TotalRecords(), 2u) << m.model;
        // Open reports the record count to the window before any record is read.
        EXPECT_EQ(f.window.m_nTotalFrames.load(), 2) << m.model;
        EXPECT_EQ(f.window.ClipPath(), f.path.str());
        // Family 2 has no version; family 5 always has 16-byte digests.
        EXPECT_EQ(f.reader.FormatVersion(), m.family == 2 ? 0 : 3) << m.model;
        EXPECT_EQ(f.reader.KeyCheckBlockSize(), m.family == 4 ? 0 : 16) << m.model;
        // Both written records come back, one key and one delta frame, with no notice raised.
        EXPECT_EQ(f.reader.ReadRecords(10, COUNT_ALL, LIMIT_END_OF_FILE), 2) << m.model;
        EXPECT_TRUE(f.window.notices.empty());
    }
}

TEST(ExportReader, RefusesBadFileHeaders)
{
    // A 64-byte header of zeros with the six-character model at offset 8. The variants below each
    // change one thing about it.
    std::vector<uint8_t> good(64, 0);
    std::memcpy(good.data() + 8, "VM3300", 6);
    auto blankPadded = good;
    // A blank right after the six model characters makes Open refuse the header.
    blankPadded[14] = ' ';
    auto unknown = good;
    // A model name the reader does not know is refused as well.
    std::memcpy(unknown.data() + 8, "QM2090", 6);
    const std::vector<std::vector<uint8_t>> files = {
        {},                                                   // empty
        std::vector<uint8_t>(good.begin(), good.begin() + 10),  // short
        std::vector<uint8_t>(good.begin(), good.begin() + 40),  // family 4 header cut
        blankPadded,
        unknown,
    };
    for (size_t i = 0; i < files.size(); ++i) {
        Fixture f;
        WriteRawFile(f.path.str(), files[i]);
        EXPECT_FALSE(f.reader.Open(f.path.str())) << "file " << i;
        EXPECT_TRUE(f.window.SawInvalid()) << "file " << i;
        EXPECT_FALSE(f.reader.IsOpen());
        // The stop that follows must not touch the unopened file.
        EXPECT_FALSE(f.reader.Rewind());
        EXPECT_EQ(f.reader.ReadRecords(5, COUNT_ALL, LIMIT_RECORDS), 0);
        EXPECT_FALSE(f.reader.SkipRecords(1));
    }
    // A path that cannot be opened is reported through the same invalid notice as a bad header.
    Fixture missing;
    EXPECT_FALSE(missing.reader.Open("/nonexistent/clip.exp"));
    EXPECT_TRUE(missing.window.SawInvalid());
}

TEST(ExportReader, InfoFieldAndHeaderOnlyFamily2)
{
    const struct {
        const char* model;
        const char* tag;
        uint32_t camera;
        const char* bank;
        int expectCamera;
        const char* expectBank;
    } cases[] = {
        {"QM2070", "IPCH", 2, "", 2, ""},
        {"QM2070", "IPCH", 3, "", 0, ""},
        {"VM3300", "IPCH", 1, "", 1, ""},
        {"QM2080", "BANK", 0, "ABCDEFGHIJKL", 0, "ABCDEFGHIJKL"},
        {"QM2080", "BANK", 0, "Lobby", 0, "Lobby"},
        {"QM2080", "XXXX", 2, "", 0, ""},
    };
    for (const auto& c : cases) {
        Fixture f;
        EXPORT_FILE_OPTIONS opt = Model(c.model);
        opt.infoTag = c.tag;
        opt.ipCamera = c.camera;
        opt.bank = c.bank;
        WriteClip(f.path.str(), opt, {});
        ASSERT_TRUE(f.reader.Open(f.path.str()));
        EXPECT_EQ(f.reader.IpCamera(), c.expectCamera) << c.tag << c.camera;
        EXPECT_EQ(f.reader.BankName(), c.expectBank);
        EXPECT_EQ(f.window.m_nIpCamera.load(), c.expectCamera);
        EXPECT_EQ(f.window.BankName(), c.expectBank);
    }

    // A family-2 clip holding only its file header: a seconds-limited read finds no record,
    // delivers nothing and raises no notice.
    Fixture f;
    WriteClip(f.path.str(), Model("KVRT900"), {});
    ASSERT_TRUE(f.reader.Open(f.path.str()));
    EXPECT_EQ(f.reader.ReadRecords(2, COUNT_ALL, LIMIT_SECONDS), 0);
    EXPECT_TRUE(f.window.notices.empty());
    EXPECT_EQ(f.queue.VideoCount(), 0);
}

TEST(ExportReader, NormalisesFamily4TicksAndStandards)
{
    Fixture f;
    WriteClip(f.path.str(), Model("VM3300"),
              {{VideoRecord(0, 100, 704, 480), 10},
               {VideoRecord(1, 100, 704, 480), 10},
               {VideoRecord(1, 100, 704, 480), 10},
               {AudioRecord(50), 300},
               {AudioRecord(50), 300},
               {AudioRecord(50), 300},
               {AudioRecord(90), 300},
               {AudioRecord(50), 300}});
    ASSERT_TRUE(f.reader.Open(f.path.str()));
    f.reader.Reset();
    // Five deliveries from eight records: three video frames and two audio blocks assembled from
    // five 300-byte pieces.
    EXPECT_EQ(f.reader.ReadRecords(100, COUNT_ALL, LIMIT_END_OF_FILE), 5);
    // All three records were written with tick 100; the reader gives the second 101 and the third
    // 100.
    const uint32_t videoTicks[] = {100, 101, 100};
    for (uint32_t t : videoTicks) {
        ASSERT_NE(f.queue.PeekVideo(), nullptr);
        EXPECT_EQ(f.queue.PeekVideo()->stamp.low, t);
        // A 704x480 picture is marked NTSC.
        EXPECT_EQ(f.queue.PeekVideo()->header.standard, STANDARD_NTSC);
        f.queue.PopVideo();
    }
    // Audio pieces of 300 bytes pair into blocks; each block keeps the stamp
    // of its first piece: 50, 62 (after 56), then 90 (the run restarted) and 96.
    ASSERT_EQ(f.queue.AudioCount(), 2);
    EXPECT_EQ(f.queue.PeekAudio()->stamp.low, 50u);
    EXPECT_EQ(f.queue.PeekAudio()->payloadLength, 600u);
    f.queue.PopAudio();
    EXPECT_EQ(f.queue.PeekAudio()->stamp.low, 62u);
}

TEST(ExportReader, Family4AudioSpacingFollowsFrameInterval)
{
    RecordingWindow window;
    CFrameQueue queue;
    CExportReader reader(&window, &queue);
    // NormalizeFrameHeader is called directly on family-4 header bytes. Byte 8 is the record type
    // and byte 20 the low byte of the stamp.
    uint8_t raw[64] = {};
    raw[8] = RECORD_AUDIO;
    raw[20] = 50;
    // Each call is one more audio piece of the same run, so the same raw stamp 50 becomes 50, 56
    // and 62.
    EXPECT_EQ(reader.NormalizeFrameHeader(raw, 4).stampLow, 50u);
    EXPECT_EQ(reader.NormalizeFrameHeader(raw, 4).stampLow, 56u);
    EXPECT_EQ(reader.NormalizeFrameHeader(raw, 4).stampLow, 62u);
    raw[20] = 70;  // runs ahead of 68: restart at 70
    EXPECT_EQ(reader.NormalizeFrameHeader(raw, 4).stampLow, 70u);

    // A PAL picture switches the interval to 40 ms and the spacing to 5.
    uint8_t video[64] = {};
    video[8] = RECORD_VIDEO;
    // Width is stored little-endian at bytes 36-37 and height at 40-41.
    video[36] = 720 & 0xFF, video[37] = 720 >> 8;
    video[40] = 576 & 0xFF, video[41] = 576 >> 8;
    const FRAME_HEADER v = reader.NormalizeFrameHeader(video, 4);
    EXPECT_EQ(v.standard, STANDARD_PAL);
    EXPECT_EQ(reader.FrameInterval(), 40);
    // After the PAL switch, the run that ended at 70 expects 75 next. A raw 70 is not ahead of
    // that, so the piece gets 75.
    raw[20] = 70;
    EXPECT_EQ(reader.NormalizeFrameHeader(raw, 4).stampLow, 75u);

    // Sizes outside the table leave the interval alone.
    video[36] = 4096 & 0xFF, video[37] = 4096 >> 8;
    video[40] = 2160 & 0xFF, video[41] = 2160 >> 8;
    // With an unknown size, the standard byte written at offset 9 comes through as it is.
    video[9] = 7;
    EXPECT_EQ(reader.NormalizeFrameHeader(video, 4).standard, 7);
    EXPECT_EQ(reader.FrameInterval(), 40);
}

TEST(ExportReader, BigEndianFamiliesAndClockStamps)
{
    Fixture f;
    EXPORT_RECORD v = VideoRecord(0, 0);
    // The clock fields are seconds and microseconds; the stamp compares as {40000, 1000}, micros
    // first.
    v.time = 1000, v.micros = 40000, v.camera = 3, v.mode = 2;
    EXPORT_RECORD a = AudioRecord(0);
    a.time = 1001, a.micros = 5;
    a.codecName = "G726", a.audioRate = 8000, a.audioBits = 4;
    WriteClip(f.path.str(), Model("QM2070"), {{v, 33}, {a, 600}});
    ASSERT_TRUE(f.reader.Open(f.path.str()));
    EXPECT_EQ(f.reader.ReadRecords(5, COUNT_ALL, LIMIT_END_OF_FILE), 2);
    const FRAME_RECORD* rv = f.queue.PeekVideo();
    ASSERT_NE(rv, nullptr);
    EXPECT_EQ(rv->stamp, (TIME_STAMP{40000, 1000}));
    EXPECT_EQ(rv->header.camera, 3u);
    EXPECT_EQ(rv->header.mode, 2u);
    EXPECT_EQ(rv->header.payloadLength, 33u);
    // Record indices are 1-based: the first record read is 1.
    EXPECT_EQ(rv->recordIndex, 1u);
    EXPECT_EQ(rv->family, 5);
    EXPECT_EQ(rv->timeMode, TIME_MODE_CLOCK);
    uint8_t digest[16];
    // In family 5 the check block holds the MD5 of the record's own payload.
    ComputeMd5(rv->payload, rv->payloadLength, digest);
    EXPECT_EQ(std::memcmp(digest, rv->checkBlock, 16), 0);
    const FRAME_RECORD* ra = f.queue.PeekAudio();
    ASSERT_NE(ra, nullptr);
    EXPECT_EQ(ra->stamp, (TIME_STAMP{5, 1001}));
    EXPECT_EQ(ra->header.AudioRate(), 8000);
    EXPECT_EQ(ra->header.AudioBits(), 4);
    EXPECT_EQ(std::string(ra->header.codecName, 4), "G726");
}

TEST(ExportReader, DuplicateAudioStampsAreReadButNotAssembled)
{
    Fixture f;
    WriteClip(f.path.str(), Model("KVRT900"),
              {{AudioRecord(7), 300}, {AudioRecord(7), 300}, {AudioRecord(8), 300}});
    ASSERT_TRUE(f.reader.Open(f.path.str()));
    EXPECT_EQ(f.reader.ReadRecords(10, COUNT_ALL, LIMIT_END_OF_FILE), 1);
    ASSERT_EQ(f.queue.AudioCount(), 1);
    EXPECT_EQ(f.queue.PeekAudio()->payloadLength, 600u);
    // Byte 300 of the block comes from the third piece (seed 3). The second piece, which repeated
    // stamp 7, is left out of the block and counted as a duplicate.
    EXPECT_EQ(f.queue.PeekAudio()->payload[300], Bytes(300, 3)[0]);
    EXPECT_EQ(f.reader.RecordStats().audioDuplicates, 1u);
}

TEST(ExportReader, CountAndLimitModes)
{
    // 25 fps PAL family-4 clip: video every tick, a 600-byte audio piece
    // every 5 ticks (one block each).
    std::vector<std::pair<EXPORT_RECORD, size_t>> recs;
    // This gives 240 records: 200 video and 40 audio, with the audio piece placed before the video
    // of the same tick.
    for (uint32_t t = 1; t <= 200; ++t) {
        if (t % 5 == 1)
            recs.push_back({AudioRecord(t), 600});
        recs.push_back({VideoRecord(t % 25 == 1 ? 0 : 1, t), 20});
    }
    const struct {
        int count, countMode, limitMode, expect, video, audio;
    } cases[] = {
        {10, COUNT_ALL, LIMIT_RECORDS, 10, 8, 2},
        {10, COUNT_VIDEO, LIMIT_RECORDS, 10, 10, 2},
        {3, COUNT_AUDIO, LIMIT_RECORDS, 3, 10, 3},
        // 2 seconds: stops at the first stamp more than 2000 ms after tick 1.
        {2, COUNT_ALL, LIMIT_SECONDS, 52 + 11, 52, 11},
        {1, COUNT_VIDEO, LIMIT_SECONDS, 27, 27, 6},
        {1000, COUNT_ALL, LIMIT_END_OF_FILE, 240, 200, 40},
        // End of file inside a seconds limit returns what was counted.
        {100, COUNT_VIDEO, LIMIT_SECONDS, 200, 200, 40},
    };
    for (const auto& c : cases) {
        Fixture f;
        WriteClip(f.path.str(), Model("VM3300"), recs);
        ASSERT_TRUE(f.reader.Open(f.path.str()));
        // Each case reads from a freshly opened clip after Reset, so the counts start from record
        // 1.
        f.reader.Reset();
        EXPECT_EQ(f.reader.ReadRecords(c.count, c.countMode, c.limitMode), c.expect)
            << c.count << "/" << c.countMode << "/" << c.limitMode;
        EXPECT_EQ(f.queue.VideoCount(), c.video) << c.count << "/" << c.countMode;
        EXPECT_EQ(f.queue.AudioCount(), c.audio) << c.count << "/" << c.countMode;
    }
}

TEST(ExportReader, RecordLimitStopsAfterThirtyExtraHeaders)
{
    std::vector<std::pair<EXPORT_RECORD, size_t>> recs;
    // 60 pieces of 10 bytes never fill an audio block, so no record is delivered.
    for (int i = 0; i < 60; ++i)
        recs.push_back({AudioRecord(uint32_t(i + 1)), 10});  // never reaches a block
    Fixture f;
    WriteClip(f.path.str(), Model("VM3300"), recs);
    ASSERT_TRUE(f.reader.Open(f.path.str()));
    EXPECT_EQ(f.reader.ReadRecords(1, COUNT_ALL, LIMIT_RECORDS), 0);
    // The record-limited read stops at record 32 instead of scanning all 60, and raises no notice.
    EXPECT_EQ(f.reader.RecordIndex(), 32u);
    EXPECT_TRUE(f.window.notices.empty());
}

TEST(ExportReader, CheckFieldsFollowVersionAndBlockSize)
{
    const struct {
        const char* model;
        uint32_t version, block;
        bool digest, crc;
    } cases[] = {
        {"VM3300", 2, 16, true, true},
        {"VM3300", 1, 16, true, false},
        {"VM3300", 2, 0, false, true},
        {"QM2070", 1, 0, true, false},
        {"KVRT900", 5, 0, true, false},
    };
    for (const auto& c : cases) {
        Fixture f;
        EXPORT_FILE_OPTIONS opt = Model(c.model);
        opt.formatVersion = c.version;
        opt.keyCheckBlockSize = c.block;
        WriteClip(f.path.str(), opt, {{VideoRecord(0, 1), 40}, {VideoRecord(1, 2), 40}});
        // Frame headers are 64 bytes for QM2070 and 48 otherwise. The file header is 16 bytes for
        // KVRT900 and 64 otherwise.
        const size_t header = std::string(c.model) == "QM2070" ? 64 : 48;
        const size_t fileHeader = std::string(c.model) == "KVRT900" ? 16 : 64;
        EXPECT_EQ(ReadRawFile(f.path.str()).size(),
                  fileHeader + 2 * header + 80 + (c.digest ? 16 : 0) + (c.crc ? 2 : 0));
        ASSERT_TRUE(f.reader.Open(f.path.str()));
        ASSERT_EQ(f.reader.ReadRecords(5, COUNT_ALL, LIMIT_END_OF_FILE), 2) << c.model;
        // The key frame's payload is the first written, so seed 1.
        const auto payload1 = Bytes(40, 1);
        EXPECT_TRUE(std::equal(payload1.begin(), payload1.end(), f.queue.PeekVideo()->payload));
        f.queue.PopVideo();
        if (c.crc) {
            // The delta frame carries the CRC-16 of its own payload, read big-endian.
            const auto payload2 = Bytes(40, 2);
            EXPECT_EQ(f.queue.PeekVideo()->checkValue, Crc16(0, payload2.data(), payload2.size())) << c.model;
        }
    }
}

TEST(ExportReader, RefusesOversizedAndTruncatedRecords)
{
    struct Case {
        const char* what;
        std::vector<std::pair<EXPORT_RECORD, size_t>> recs;
        // Only the last record gets the forced length field; earlier ones carry their real
        // lengths.
        int64_t lengthField;  // for the last record, -1: real
        int64_t truncateBy;   // bytes cut from the end
    };
    EXPORT_RECORD bigVideo = VideoRecord(0, 1);
    const Case cases[] = {
        {"payload beyond the buffer", {{bigVideo, 10}}, int64_t(PAYLOAD_BUFFER_SIZE) + 1, 0},
        {"absurd length", {{bigVideo, 10}}, 0xFFFFFFF0, 0},
        {"audio block beyond 8004", {{AudioRecord(1), 100}, {AudioRecord(2), 7950}}, -1, 0},
        {"truncated payload", {{VideoRecord(1, 1), 100}}, -1, 30},
        {"truncated check block", {{VideoRecord(0, 1), 0}}, -1, 10},
        {"truncated audio", {{AudioRecord(1), 100}}, -1, 1},
        {"length past the end", {{VideoRecord(1, 1), 10}}, 5000, 0},
    };
    for (const auto& c : cases) {
        Fixture f;
        CExportWriter w;
        ASSERT_TRUE(w.Create(f.path.str(), Model("VM3300")));
        for (size_t i = 0; i < c.recs.size(); ++i) {
            EXPORT_RECORD r = c.recs[i].first;
            if (i + 1 == c.recs.size())
                r.payloadLengthField = c.lengthField;
            const auto payload = Bytes(c.recs[i].second, 1);
            ASSERT_TRUE(w.Write(r, payload.data(), payload.size()));
        }
        ASSERT_TRUE(w.Finish());
        if (c.truncateBy) {
            auto bytes = ReadRawFile(f.path.str());
            // Cutting from the end leaves the header and length field intact but the data short.
            bytes.resize(bytes.size() - size_t(c.truncateBy));
            WriteRawFile(f.path.str(), bytes);
        }
        ASSERT_TRUE(f.reader.Open(f.path.str()));
        EXPECT_EQ(f.reader.ReadRecords(10, COUNT_ALL, LIMIT_END_OF_FILE), 0) << c.what;
        EXPECT_TRUE(f.window.SawInvalid()) << c.what;
        EXPECT_FALSE(f.reader.ErrorDetail().empty()) << c.what;
    }
}

TEST(ExportReader, PartialHeaderAtTheEndIsTheEnd)
{
    Fixture f;
    WriteClip(f.path.str(), Model("VM3300"), {{VideoRecord(0, 1), 10}});
    auto bytes = ReadRawFile(f.path.str());
    // 20 bytes are fewer than a 48-byte family-4 header. They are counted as trailing bytes, not
    // treated as a damaged record.
    bytes.resize(bytes.size() + 20, 0xAB);
    WriteRawFile(f.path.str(), bytes);
    ASSERT_TRUE(f.reader.Open(f.path.str()));
    EXPECT_EQ(f.reader.ReadRecords(10, COUNT_ALL, LIMIT_END_OF_FILE), 1);
    EXPECT_TRUE(f.window.notices.empty());
    EXPECT_EQ(f.reader.TrailingBytes(), 20u);
}

TEST(ExportReader, SkipRewindAndSeekToEnd)
{
    Fixture f;
    std::vector<std::pair<EXPORT_RECORD, size_t>> recs;
    for (uint32_t t = 1; t <= 6; ++t) {
        // Video payloads are 11 to 16 bytes, so a payload length identifies the tick: 13 is v3.
        recs.push_back({VideoRecord(t == 1 ? 0 : 1, t), 10 + t});
        recs.push_back({AudioRecord(t), 700});
    }
    WriteClip(f.path.str(), Model("QM2080"), recs);
    ASSERT_TRUE(f.reader.Open(f.path.str()));

    ASSERT_TRUE(f.reader.SkipRecords(4));  // v1 a1 v2 a2
    // The skip does not set the index by itself here. Setting it to 4 makes the next record read
    // report 5.
    f.reader.SetRecordIndex(4);
    EXPECT_EQ(f.reader.ReadRecords(1, COUNT_VIDEO, LIMIT_RECORDS), 1);
    EXPECT_EQ(f.queue.PeekVideo()->payloadLength, 13u);
    EXPECT_EQ(f.queue.PeekVideo()->recordIndex, 5u);

    // Only 8 records remain after v3, so skipping 20 fails.
    EXPECT_FALSE(f.reader.SkipRecords(20));
    ASSERT_TRUE(f.reader.Rewind());
    // Rewind, Flush and Reset together restart from an empty queue, so the first video read is v1
    // again (11 bytes).
    f.queue.Flush();
    f.reader.Reset();
    EXPECT_EQ(f.reader.ReadRecords(1, COUNT_VIDEO, LIMIT_RECORDS), 1);
    EXPECT_EQ(f.queue.PeekVideo()->payloadLength, 11u);

    ASSERT_TRUE(f.reader.SeekToEnd());
    // At the end, a seconds-limited read returns 0 with no notice.
    EXPECT_EQ(f.reader.ReadRecords(1, COUNT_ALL, LIMIT_SECONDS), 0);
    EXPECT_TRUE(f.window.notices.empty());
}
