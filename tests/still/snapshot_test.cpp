// The snapshot path: file names, picture preparation with field doubling and
// the top-line skip, letterboxed preview, and saving to a folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "app/still/snapshot_comment.h"
#include "app/still/snapshot_name.h"
#include "app/still/snapshot_picture.h"
#include "app/still/snapshot_save.h"
#include "tests/still/still_test_util.h"

TEST(SnapshotName, ProposedNames)
{
    struct Case { int ip; const char* camera; const char* time; const char* want; };
    const Case cases[] = {
        {2, " 3", " 05/22/2013 14:05:07", "[IP02]130522_140507.jpg"},   // IP camera, month first
        {0, "3", " 05/22/2013 14:05:07", "[CH03]130522_140507.jpg"},    // camera text
        {0, " 12 Front", " 22/05/2013 14:05:07", "[CH12]132205_140507.jpg"},  // day first, as shown
        {9, "Gate", "", "[CH00]000000_000000.jpg"},                     // no digits, no time
        {0, "", " 05/22/2013 1x:05:07", "[CH00]130522_010507.jpg"},     // a piece read as atoi does
    };
    for (const Case& c : cases)
        EXPECT_EQ(SnapshotDefaultName(c.ip, c.camera, c.time), c.want) << c.camera << "|" << c.time;
}

TEST(SnapshotName, SaveNames)
{
    EXPECT_EQ(SnapshotSaveName("shot"), "shot.jpg");
    EXPECT_EQ(SnapshotSaveName("shot.JPG"), "shot.JPG.jpg");
    EXPECT_EQ(SnapshotSaveName("shot.jpg"), "shot.jpg");
    EXPECT_EQ(SnapshotSaveName("jpg"), "jpg.jpg");
    EXPECT_EQ(SnapshotSaveName(""), ".jpg");
    for (const char* bad : {"", ".", "..", "../x.jpg", "a/b.jpg", "/etc/x.jpg"})
        EXPECT_FALSE(SnapshotNameStaysInFolder(bad)) << bad;
    EXPECT_TRUE(SnapshotNameStaysInFolder("[IP02]130522_140507.jpg"));
}

namespace {

std::vector<uint8_t> Yuy2Picture(int w, int h)
{
    std::vector<uint8_t> p(static_cast<size_t>(w) * h * 2);
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w * 2; x += 4) {
            uint8_t* q = &p[static_cast<size_t>(r) * w * 2 + x];
            q[0] = q[2] = static_cast<uint8_t>(16 + (r * 7 + x) % 200);
            q[1] = 100;
            q[3] = 160;
        }
    return p;
}

}  // namespace

TEST(SnapshotPicture, SavedSizes)
{
    struct Case { int w, h; PictureFormat f; int saveW, saveH, previewH; };
    const Case cases[] = {
        {704, 288, PictureFormat::Yuy2, 704, 572, 576},    // doubled, then 4 lines skipped
        {352, 288, PictureFormat::Yuy2, 352, 286, 288},    // 2 lines skipped
        {704, 480, PictureFormat::Bgr24, 704, 480, 480},
        {704, 576, PictureFormat::Bgr24, 704, 572, 576},
        {1280, 720, PictureFormat::Bgr24, 1280, 720, 960},  // preview letterboxed to 4:3
    };
    CSnapshotPicture pic;
    ASSERT_TRUE(pic.Create());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        std::vector<uint8_t> held = Yuy2Picture(c.w, c.h);
        held.resize(static_cast<size_t>(c.w) * c.h * 3, 77);
        ASSERT_TRUE(pic.Prepare(held.data(), c.w, c.h, c.f));
        const JPEG_SOURCE s = pic.Source();
        EXPECT_EQ(static_cast<int>(s.width), c.saveW);
        EXPECT_EQ(static_cast<int>(s.height), c.saveH);
        EXPECT_EQ(pic.PreviewHeight(), c.previewH);
        CJpegEncoder enc;
        enc.Init();
        std::vector<uint8_t> out(JPEG_OUTPUT_BUFFER_SIZE);
        const int n = enc.Encode(out.data(), out.size(), s);
        TestPlanes dec;
        ASSERT_TRUE(DecodeWithTurbo(out.data(), static_cast<size_t>(n), &dec));
        EXPECT_EQ(dec.w, c.saveW);
        EXPECT_EQ(dec.h, c.saveH);
        // The saved picture starts below the skipped lines.
        const int skip = pic.Height() == 576 ? 4 : pic.Height() == 288 ? 2 : 0;
        EXPECT_GE(PlanePsnr(pic.Planar() + skip * c.w, c.w, dec.y.data(), dec.w, c.w, c.saveH), 40.0);
    }
    EXPECT_FALSE(pic.Prepare(nullptr, 704, 576, PictureFormat::Yuy2));
    std::vector<uint8_t> tiny(16);
    EXPECT_FALSE(pic.Prepare(tiny.data(), 4096, 4096, PictureFormat::Bgr24));
    EXPECT_FALSE(pic.Ready());
}

TEST(SnapshotPicture, FieldPictureRowsAreDoubledTopFirst)
{
    // A YUY2 field picture whose first row is white and the rest black: after
    // conversion, flip and doubling, rows 0 and 1 are white, row 2 black.
    const int w = 704, h = 288;
    std::vector<uint8_t> held(static_cast<size_t>(w) * h * 2);
    for (size_t i = 0; i < held.size(); i += 2) {
        held[i] = i < static_cast<size_t>(w) * 2 ? 235 : 16;
        held[i + 1] = 128;
    }
    CSnapshotPicture pic;
    ASSERT_TRUE(pic.Create());
    ASSERT_TRUE(pic.Prepare(held.data(), w, h, PictureFormat::Yuy2));
    EXPECT_EQ(pic.Height(), 576);
    EXPECT_EQ(pic.Bgr()[0], 255);
    EXPECT_EQ(pic.Bgr()[w * 3], 255);
    EXPECT_EQ(pic.Bgr()[2 * w * 3], 0);
    EXPECT_EQ(pic.Planar()[0], 235);
    EXPECT_EQ(pic.Planar()[2 * w], 16);
}

TEST(SnapshotSave, WritesFileAndReportsFailures)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("qv_snap_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path cwd = std::filesystem::current_path();
    CSnapshotPicture pic;
    ASSERT_TRUE(pic.Create());
    std::vector<uint8_t> held = Yuy2Picture(352, 288);
    ASSERT_TRUE(pic.Prepare(held.data(), 352, 288, PictureFormat::Yuy2));

    FILE* sink = std::tmpfile();
    EXPECT_EQ(SaveSnapshot(pic, dir.string(), "shot", sink), SnapshotResult::Saved);
    std::ifstream f(dir / "shot.jpg", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    TestPlanes dec;
    ASSERT_TRUE(DecodeWithTurbo(bytes.data(), bytes.size(), &dec));
    EXPECT_EQ(dec.h, 286);
    EXPECT_EQ(std::filesystem::current_path(), cwd);

    EXPECT_EQ(SaveSnapshot(pic, (dir / "missing").string(), "x", sink), SnapshotResult::OpenFailed);
    EXPECT_EQ(SaveSnapshot(pic, dir.string(), "../escape", sink), SnapshotResult::OpenFailed);
    EXPECT_FALSE(std::filesystem::exists(dir.parent_path() / "escape.jpg"));
    CSnapshotPicture empty;
    EXPECT_EQ(SaveSnapshot(empty, dir.string(), "x", sink), SnapshotResult::EncodeFailed);
    std::rewind(sink);
    char line[128] = {};
    ASSERT_TRUE(std::fgets(line, sizeof(line), sink));
    EXPECT_STREQ(line, "Error: Unable to open output file\n");
    std::fclose(sink);
    std::filesystem::remove_all(dir);
}

TEST(SnapshotComment, CarriedInTheJpegAndReadBack)
{
    CSnapshotPicture pic;
    ASSERT_TRUE(pic.Create());
    std::vector<uint8_t> held = Yuy2Picture(352, 288);
    ASSERT_TRUE(pic.Prepare(held.data(), 352, 288, PictureFormat::Yuy2));
    std::string plain;
    ASSERT_EQ(EncodeSnapshot(pic, &plain), SnapshotResult::Saved);
    std::string encoders;  // the encoder's own comment comes after ours
    ASSERT_TRUE(ReadJpegComment(plain, &encoders));

    const std::string text = SnapshotComment(std::string(64, 'a'), 17, " 02/01/2026 03:04:05", "dd/mm/yyyy, local time", " 3");
    EXPECT_EQ(text, "Quorvex snapshot\nclip SHA-256: " + std::string(64, 'a') +
                        "\nframe: 17\nrecorded: 02/01/2026 03:04:05 (dd/mm/yyyy, local time)\ncamera: 3");
    // A clip seen with a time offset (cameras side by side) says so.
    EXPECT_EQ(SnapshotComment("", 17, " t", "", " 3", "+40 ms"),
              "Quorvex snapshot\nclip SHA-256: unknown\nframe: 17\nrecorded: t\ncamera: 3\ntime offset: +40 ms");
    const std::string jpeg = JpegWithComment(plain, text);
    std::string read;
    ASSERT_TRUE(ReadJpegComment(jpeg, &read));
    EXPECT_EQ(read, text);
    EXPECT_NE(jpeg.find(encoders), std::string::npos);
    // Still a JPEG any decoder takes, with the same picture.
    TestPlanes a, b;
    ASSERT_TRUE(DecodeWithTurbo(reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), &a));
    ASSERT_TRUE(DecodeWithTurbo(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size(), &b));
    EXPECT_EQ(a.y, b.y);

    // Cut or damaged data: no comment, read within bounds.
    for (size_t cut : {size_t(0), size_t(1), size_t(3), size_t(21), size_t(25)}) {
        std::string part = jpeg.substr(0, cut);
        EXPECT_FALSE(ReadJpegComment(part, &read)) << cut;
    }
    // A length past the end.
    EXPECT_FALSE(ReadJpegComment(jpeg.substr(0, jpeg.find("\xFF\xFE") + 10), &read));
    EXPECT_EQ(JpegWithComment("not a jpeg", text), "not a jpeg");
    EXPECT_EQ(SnapshotNameWithFrame("[CH03]260201_030405.jpg", 12), "[CH03]260201_030405_12.jpg");
}
