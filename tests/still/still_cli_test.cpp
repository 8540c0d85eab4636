// quorvex-cli print and snapshot: a one-page PDF whose texts sit where the
// page layout puts them and whose picture is the decoded frame inside its
// frame (checked with poppler's pdftotext and pdftoppm), and the JPEG that
// frames writes for the same picture with a comment naming its source,
// never replacing a file unasked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "app/still/print_layout.h"
#include "app/still/snapshot_comment.h"
#include "app/still/snapshot_picture.h"
#include "app/walk/clip_walk.h"
#include "app/walk/frame_decode_loop.h"
#include "tests/still/still_files.h"
#include "tests/support/cli_run.h"
#include "tests/support/shell.h"
#include "tools/clipwriter/avi_clip.h"
#include "tools/clipwriter/clip_maker.h"


namespace {

CliRun Cli(const std::string& args) { return RunCli(args, "TZ=UTC"); }

struct Word {
    double xMin, yMin, xMax, yMax;
    std::string text;
};

std::vector<Word> PdfWords(const std::string& pdf)
{
    const std::string xml = Shell("pdftotext -bbox '" + pdf + "' -");
    const std::regex word(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    std::vector<Word> words;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), word); it != std::sregex_iterator(); ++it)
        words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
    return words;
}

// A binary PPM (P6) as pdftoppm writes it.
struct Ppm {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * w + x) * 3]; }
};

bool ReadPpm(const std::string& path, Ppm& ppm)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> ppm.w >> ppm.h >> maxval;
    in.get();
    if (magic != "P6" || maxval != 255 || ppm.w <= 0 || ppm.h <= 0)
        return false;
    ppm.rgb.resize(static_cast<size_t>(ppm.w) * ppm.h * 3);
    in.read(reinterpret_cast<char*>(ppm.rgb.data()), static_cast<std::streamsize>(ppm.rgb.size()));
    return static_cast<bool>(in);
}

// Picture `index` of the clip as the print command prepares it.
bool DecodedPicture(const std::string& clip, int index, CSnapshotPicture& picture)
{
    CFrameDecodeLoop loop(PictureFormat::Yuy2);
    CClipWalker walker;
    int n = 0;
    bool ok = false;
    walker.Run(
        clip,
        [&](const FRAME_RECORD& r) {
            if (!ok && loop.DecodeRecord(r) == FrameOutcome::Decoded && n++ == index)
                ok = picture.Create() && picture.Prepare(loop.Picture(), static_cast<int>(loop.Width()),
                                                         static_cast<int>(loop.Height()), PictureFormat::Yuy2);
        },
        {});
    return ok;
}

// The A4 PDF's margin (1/4 inch) and page units (1/600 inch) in points.
constexpr double kMarginPt = 18.0;
double Pt(int units) { return kMarginPt + units * 72.0 / 600.0; }

class StillCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        CLIP_OPTIONS options;
        options.file.model = "KVRT900";
        options.width = 352;
        options.height = 288;
        options.frames = 6;
        options.gop = 3;
        options.audio = false;
        options.camera = 2;
        options.mode = 3;
        CLIP_RESULT result;
        ASSERT_TRUE(MakeExportClip(m_clip, options, &result)) << result.error;
        std::ofstream(m_lang) << "[MAIN]\nIMAGE_PRINT=Image Print\nRECODINGMODE=Mode:\n"
                                 "[JPEGPREVIEW]\nTIME=Time:\nCHANNEL=Camera:\n[MODE]\nMOTION=Motion\n";
    }

    TempFolder m_dir;
    std::string m_clip = m_dir / "clip.exp";
    std::string m_lang = m_dir / "test.ini";
};

}  // namespace

TEST_F(StillCli, PrintMakesOnePageWithTextsAndPictureInPlace)
{
    const std::string pdf = m_dir / "page.pdf";
    const CliRun r = Cli("print " + m_clip + " --frame 3 --out " + pdf + " --lang " + m_lang);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(Shell("pdfinfo '" + pdf + "'").find("Pages:           1\n"), std::string::npos);

    // Lines of words: heading, time, camera and mode.
    const std::vector<Word> words = PdfWords(pdf);
    std::vector<std::vector<Word>> lines;
    for (const Word& w : words) {
        if (lines.empty() || std::fabs(lines.back().front().yMin - w.yMin) > 1)
            lines.emplace_back();
        lines.back().push_back(w);
    }
    ASSERT_EQ(lines.size(), 4u);
    const auto Text = [](const std::vector<Word>& l) {
        std::string t;
        for (const Word& w : l)
            t += (t.empty() ? "" : " ") + w.text;
        return t;
    };
    EXPECT_EQ(Text(lines[0]), "Image Print");
    EXPECT_EQ(Text(lines[1]), "Time: 02/01/2026 03:04:05");
    EXPECT_EQ(Text(lines[2]), "Camera: 3");
    EXPECT_EQ(Text(lines[3]), "Mode: Motion");
    // The heading is centred in its box, the lines end at the frame's right
    // edge; every line lies inside its box vertically.
    EXPECT_NEAR((lines[0].front().xMin + lines[0].back().xMax) / 2, (Pt(1100) + Pt(3600)) / 2, 2.0);
    const int tops[] = {570, 4050, 4200, 4350}, bottoms[] = {770, 4180, 4330, 4480};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_GE(lines[i].front().yMin, Pt(tops[i]) - 0.5) << i;
        EXPECT_LE(lines[i].front().yMax, Pt(bottoms[i]) + 0.5) << i;
        if (i > 0) {
            EXPECT_NEAR(lines[i].back().xMax, Pt(4320), 1.5) << i;
        }
    }

    // The picture fills the frame: compare it with the decoded picture.
    CSnapshotPicture picture;
    ASSERT_TRUE(DecodedPicture(m_clip, 3, picture));
    ASSERT_EQ(Shell("pdftoppm -r 72 '" + pdf + "' '" + (m_dir / "page") + "'"), "");
    Ppm page;
    ASSERT_TRUE(ReadPpm(m_dir / "page-1.ppm", page));
    const int left = static_cast<int>(Pt(300)), top = static_cast<int>(Pt(1000));
    const int width = 480, height = 360;  // 4000 x 3000 units at 72 dpi
    const int w = picture.Width(), h = picture.Height(), crop = StillTopCrop(w, h);
    ASSERT_EQ(crop, 2);
    double diff = 0;
    int samples = 0;
    for (int y = 2; y < height - 2; y += 3)
        for (int x = 2; x < width - 2; x += 3) {
            const uint8_t* got = page.At(left + x, top + y);
            const int sx = (2 * x + 1) * w / (2 * width), sy = crop + (2 * y + 1) * (h - crop) / (2 * height);
            const uint8_t* want = picture.Bgr() + (static_cast<size_t>(sy) * w + sx) * 3;
            diff += std::abs(got[0] - want[2]) + std::abs(got[1] - want[1]) + std::abs(got[2] - want[0]);
            ++samples;
        }
    EXPECT_LT(diff / (3.0 * samples), 8.0);
    // Between the frame and the picture, and outside the frame, the paper is white.
    for (int y = top; y < top + height; y += 7) {
        const uint8_t* inside = page.At(left - 1, y);
        const uint8_t* outside = page.At(left - 6, y);
        EXPECT_GT(inside[0] + inside[1] + inside[2], 3 * 200) << y;
        EXPECT_EQ(outside[0] + outside[1] + outside[2], 3 * 255) << y;
    }
    int frameDark = 0;
    const int frameX = static_cast<int>(std::lround(Pt(280)));
    for (int y = top; y < top + height; ++y)
        frameDark += std::min({page.At(frameX - 1, y)[0], page.At(frameX, y)[0], page.At(frameX + 1, y)[0]}) < 128;
    EXPECT_GT(frameDark, height * 9 / 10);
}

TEST_F(StillCli, SnapshotIsTheFramesJpegAndKeepsExistingFiles)
{
    TempFolder snap, frames;
    CliRun r = Cli("snapshot " + m_clip + " --frame 3 --out " + snap.str());
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string saved = snap / "[CH03]260201_030405.jpg";
    EXPECT_EQ(r.out, saved + "\n");
    ASSERT_EQ(Cli("frames " + m_clip + " --out " + frames.str() + " --from 3 --to 3").code, 0);
    const std::string jpeg = ReadFile(saved);
    EXPECT_FALSE(jpeg.empty());
    // The picture is the frame's; its comment names the clip, frame, time and camera.
    std::string comment;
    ASSERT_TRUE(ReadJpegComment(jpeg, &comment));
    const std::string sha256 = Shell("sha256sum '" + m_clip + "' | cut -c1-64");
    EXPECT_EQ(comment, "Quorvex snapshot\nclip SHA-256: " + sha256.substr(0, 64) +
                           "\nframe: 3\nrecorded: 02/01/2026 03:04:05 (dd/mm/yyyy, local time)\ncamera: 3")
        << comment;
    const size_t com = jpeg.find("\xFF\xFE");
    ASSERT_NE(com, std::string::npos);
    std::string bare = jpeg;
    bare.erase(com, 4 + comment.size());
    EXPECT_EQ(bare, ReadFile(frames / "[CH03]260201_030405_000003.jpg"));

    // Another snapshot of that second gets the frame number; a file is never replaced unasked.
    std::ofstream(saved) << "precious";
    r = Cli("snapshot " + m_clip + " --frame 3 --out " + snap.str());
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, snap / "[CH03]260201_030405_3.jpg\n");
    EXPECT_EQ(ReadFile(snap / "[CH03]260201_030405_3.jpg"), jpeg);
    r = Cli("snapshot " + m_clip + " --frame 3 --out " + snap.str());
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("exists"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(saved), "precious");
    EXPECT_EQ(Cli("snapshot " + m_clip + " --frame 3 --out " + snap.str() + " --overwrite").code, 0);
    EXPECT_EQ(ReadFile(saved), jpeg);
    r = Cli("snapshot " + m_clip + " --frame 3 --date-order mdy --out " + snap.str());
    EXPECT_EQ(r.out, snap / "[CH03]260102_030405.jpg\n");
}

TEST_F(StillCli, AviClipsToo)
{
    AVI_CLIP_OPTIONS options;
    options.frames = 4;
    options.gop = 2;
    options.ipCamera = 2;
    options.mode = 2;
    AVI_CLIP_RESULT result;
    const std::string clip = m_dir / "clip.avi";
    ASSERT_TRUE(MakeAviClip(clip, options, &result));
    CliRun r = Cli("snapshot " + clip + " --frame 2 --out " + m_dir.str());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, m_dir / "[IP02]260201_030405.jpg\n");
    const std::string pdf = m_dir / "avi.pdf";
    r = Cli("print " + clip + " --frame 2 --out " + pdf + " --lang " + m_lang);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string text = Shell("pdftotext '" + pdf + "' -");
    EXPECT_NE(text.find("Camera: IP 2"), std::string::npos) << text;
    EXPECT_NE(text.find("Mode:"), std::string::npos) << text;
}

TEST_F(StillCli, Refusals)
{
    const struct {
        std::string args;
        int code;
    } cases[] = {
        {"print " + m_clip + " --frame 6 --out " + (m_dir / "x.pdf"), 1},  // six pictures: 0..5
        {"print " + m_clip + " --frame 0 --out " + (m_dir / "x.pdf") + " --lang klingon", 2},
        {"print " + m_clip + " --frame 0 --out " + (m_dir / "x.pdf") + " --lang ../x", 2},
        {"print " + m_clip + " --out " + (m_dir / "x.pdf"), 2},
        {"print " + m_clip + " --frame 0 --out " + (m_dir / "x.pdf") + " --overwrite", 2},
        {"snapshot " + m_clip + " --frame 0 --out " + (m_dir / "missing"), 2},
        {"snapshot " + (m_dir / "test.ini") + " --frame 0 --out " + m_dir.str(), 2},
        {"print " + m_clip + " --frame 0 --out " + (m_dir / "missing/x.pdf"), 1},
    };
    for (const auto& c : cases) {
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.err;
        EXPECT_FALSE(r.err.empty()) << c.args;
    }
}

// The tool starts without Qt: printing loads it with the print module, and
// without the module says so and writes nothing.
TEST_F(StillCli, QtComesOnlyWithThePrintModule)
{
    int status = -1;
    const std::string libraries = Shell(std::string("ldd '") + QUORVEX_CLI + "'", &status);
    ASSERT_EQ(status, 0);
    EXPECT_NE(libraries.find("libavcodec"), std::string::npos) << libraries;
    EXPECT_EQ(libraries.find("libQt"), std::string::npos) << libraries;

    const std::string pdf = m_dir / "missing-module.pdf";
    const CliRun r = RunCli("print " + m_clip + " --frame 1 --out " + pdf,
                            "TZ=UTC QUORVEX_PRINT_MODULE=" + (m_dir / "libquorvex-print.so"));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("print module"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(pdf));
}
