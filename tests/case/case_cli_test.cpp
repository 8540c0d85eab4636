// quorvex-cli case on clip-writer clips: --check flags a changed and a
// missing clip, --report writes the bookmarks as CSV.
#include <filesystem>

#include <gtest/gtest.h>

#include "app/case/case_csv.h"
#include "app/case/case_store.h"
#include "tests/case/case_test_util.h"
#include "tests/support/cli_run.h"
#include "tests/support/temp_dir.h"
#include "tools/clipwriter/clip_maker.h"

namespace {

// Writes an 8-frame 176x144 clip at 5 fps with gop 4. The written records come back in r, so a
// test can locate a payload and change one of its bytes.
bool WriteClip(const std::string& path, CLIP_RESULT* r)
{
    CLIP_OPTIONS o;
    o.width = 176, o.height = 144, o.fps = 5, o.frames = 8, o.gop = 4;
    o.startTime = 1767323045;
    return MakeExportClip(path, o, r);
}

// A case beside its evidence folder: one clip by a relative path, one by
// an absolute path.
class CaseOnDisk {
public:
    // Writes and hashes both clips, then saves a case that names clip A by a path relative to the
    // case and clip B by its absolute path. The && chain skips the later steps once one fails, and
    // ok is false if any step failed.
    CaseOnDisk()
    {
        std::filesystem::create_directories(m_dir / "evidence");
        clipA = m_dir / "evidence/a.exp";
        clipB = m_dir / "evidence/b.exp";
        casePath = m_dir / "case.json";
        std::string shaA, shaB, error;
        ok = WriteClip(clipA, &recordsA) && WriteClip(clipB, &recordsB) && FileSha256(clipA, &shaA, &error) &&
             FileSha256(clipB, &shaB, &error);
        c = SampleCase();
        // The bookmarks are moved onto the real clips: frame 3 on A and a range ending at frame 5
        // on B, both inside the 8 frames that were written.
        c.clips = {{"evidence/a.exp", shaA}, {clipB, shaB}};
        c.bookmarks[0].clipPath = "evidence/a.exp";
        c.bookmarks[0].frame = 3;
        c.bookmarks[1].clipPath = clipB;
        c.bookmarks[1].endFrame = 5;
        ok = ok && SaveCaseFile(casePath, c, &error);
    }
    // Joins a name onto the temp folder; for example, d / "log.csv" gives the path of log.csv
    // inside it.
    std::string operator/(const std::string& rest) const { return m_dir / rest; }

    bool ok = false;
    std::string clipA, clipB, casePath;
    CLIP_RESULT recordsA, recordsB;
    CASE_FILE c;

private:
    TempDir m_dir;
};

TEST(CaseCli, CheckFlagsAChangedAndAMissingClip)
{
    CaseOnDisk d;
    ASSERT_TRUE(d.ok);
    CliRun run = RunCli("case " + d.casePath + " --check");
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    // The status word is padded to a fixed width before the path, so the test matches the whole
    // output line, including its newline.
    EXPECT_NE(run.out.find("same       evidence/a.exp\n"), std::string::npos) << run.out;

    // One byte of a video payload flipped: the clip still plays, but it is
    // not the clip the case was made with.
    const WRITTEN_RECORD* video = nullptr;
    // The first record whose type is 1 is taken as a video payload; the !video check keeps the
    // first one found.
    for (const WRITTEN_RECORD& w : d.recordsA.records)
        if (w.type == 1 && !video)
            video = &w;
    ASSERT_NE(video, nullptr);
    // Flipping the payload's middle byte changes the file's SHA-256 while leaving its structure
    // intact. --check must then exit 1, report A as changed, and still report B as same.
    ASSERT_TRUE(FlipPayloadByte(d.clipA, *video, video->payloadLength / 2));
    run = RunCli("case " + d.casePath + " --check");
    EXPECT_EQ(run.code, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("changed    evidence/a.exp\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("same       " + d.clipB + "\n"), std::string::npos) << run.out;

    // Once B is deleted as well, both clips are counted in the "changed or missing" total, which
    // the summary line reports as 2.
    std::filesystem::remove(d.clipB);
    run = RunCli("case " + d.casePath + " --check");
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.out.find("missing    " + d.clipB), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("2 clips, 0 same, 2 changed or missing"), std::string::npos) << run.out;
}

TEST(CaseCli, ReportWritesTheBookmarksAsCsv)
{
    CaseOnDisk d;
    ASSERT_TRUE(d.ok);
    const std::string csv = d / "log.csv";
    const CliRun run = RunCli("case " + d.casePath + " --report " + csv);
    EXPECT_EQ(run.code, 0) << run.err;
    // The file written by the CLI must be byte-for-byte what BookmarksCsv produces for the saved
    // case.
    EXPECT_EQ(ReadAll(csv), BookmarksCsv(d.c));
}

// A check and a report are added to the audit log after what was there;
// --no-log leaves the case file as it is.
TEST(CaseCli, CheckAndReportAreLogged)
{
    CaseOnDisk d;
    ASSERT_TRUE(d.ok);
    const std::string csv = d / "log.csv";
    // Each run appends to the audit log. The check adds one verify entry per clip, in the case's
    // clip order, and the report adds one entry holding the output's canonical path and its
    // SHA-256. That takes the log from 1 entry to 4.
    ASSERT_EQ(RunCli("case " + d.casePath + " --check").code, 0);
    ASSERT_EQ(RunCli("case " + d.casePath + " --report " + csv).code, 0);
    CASE_FILE c;
    std::string error, sha;
    ASSERT_TRUE(LoadCaseFile(d.casePath, &c, &error)) << error;
    ASSERT_EQ(c.audit.size(), 4u);
    EXPECT_EQ(c.audit[0], d.c.audit[0]);
    for (int i : {1, 2}) {
        EXPECT_EQ(c.audit[i].action, "verify");
        EXPECT_EQ(c.audit[i].clipPath, d.c.clips[i - 1].path);
        EXPECT_EQ(c.audit[i].clipSha256, d.c.clips[i - 1].sha256);
        EXPECT_FALSE(c.audit[i].programVersion.empty());
    }
    ASSERT_TRUE(FileSha256(csv, &sha, &error));
    EXPECT_EQ(c.audit[3].action, "report");
    EXPECT_EQ(c.audit[3].outputPath, std::filesystem::canonical(csv).string());
    EXPECT_EQ(c.audit[3].outputSha256, sha);

    // With --no-log, the check must leave the case file byte-for-byte unchanged.
    const std::string before = ReadAll(d.casePath);
    EXPECT_EQ(RunCli("case " + d.casePath + " --check --no-log").code, 0);
    EXPECT_EQ(ReadAll(d.casePath), before);
}

// Decodes base64 until the first character outside the alphabet, such as the closing quote of src
// or '=' padding. Digits enter six bits at a time, and whenever 8 or more bits are held, the top
// byte is emitted. For example, "TWE" gives 19 and 22, that is 12 bits, which emit 'M' with 4 bits
// left; then 4 brings the count to 10 bits, which emit 'a'.
std::string Unbase64(const std::string& text)
{
    static const std::string kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    uint32_t bits = 0;
    int have = 0;
    for (char ch : text) {
        const size_t v = kDigits.find(ch);
        if (v == std::string::npos)
            break;
        bits = bits << 6 | uint32_t(v);
        if ((have += 6) >= 8)
            out += char((bits >> (have -= 8)) & 0xff);
    }
    return out;
}

// The page holds each bookmark's frame as a JPEG of its own, loads nothing
// and runs nothing; a changed clip shows no frame and says so.
TEST(CaseCli, HtmlReportIsSelfContained)
{
    CaseOnDisk d;
    ASSERT_TRUE(d.ok);
    for (const WRITTEN_RECORD& w : d.recordsB.records)
        if (w.type == 1) {
            // Flipping the first byte of B's first video payload makes B differ from its recorded
            // hash, so B's bookmark must be drawn without a frame.
            ASSERT_TRUE(FlipPayloadByte(d.clipB, w, 0));
            break;
        }
    const std::string html = d / "log.html";
    const CliRun run = RunCli("case " + d.casePath + " --report " + html);
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string page = ReadAll(html);
    // The page follows the case's language (Turkish here).
    const std::string tag = "<img alt=\"kare 3, çözüldüğü haliyle\" src=\"data:image/jpeg;base64,";
    const size_t at = page.find(tag);
    ASSERT_NE(at, std::string::npos) << page.substr(0, 2000);
    // Decoding starts right after the tag. A whole JPEG begins with the FF D8 marker and ends with
    // FF D9, which shows that the image was not cut short.
    const std::string jpeg = Unbase64(page.substr(at + tag.size()));
    ASSERT_GT(jpeg.size(), 100u);
    EXPECT_EQ(jpeg.substr(0, 2), "\xff\xd8");
    EXPECT_EQ(jpeg.substr(jpeg.size() - 2), "\xff\xd9");
    // Searching past the first tag finds no second img, so the bookmark on the changed clip B got
    // no image.
    EXPECT_EQ(page.find("<img", at + 1), std::string::npos);  // none for the changed clip
    EXPECT_NE(page.find("Kare gösterilmiyor: klip, vakanın oluşturulduğu klip değil"), std::string::npos);
    EXPECT_NE(page.find("eklendiğinden beri DEĞİŞTİ"), std::string::npos);
    EXPECT_EQ(page.find("Bookmarks"), std::string::npos);
    // The note's quotes are HTML-escaped and its line break becomes <br>.
    EXPECT_NE(page.find("says &quot;hello&quot;,<br>then leaves"), std::string::npos);
    // None of these strings may appear, which shows that the page holds no script and refers to no
    // outside resource.
    for (const char* banned : {"<script", "http:", "https:", "src=\"/", "url(", "@import", "<link", "<iframe"})
        EXPECT_EQ(page.find(banned), std::string::npos) << banned;
}

// The same page through the printing path: a PDF with the frame drawn.
TEST(CaseCli, PdfReportIsWritten)
{
    CaseOnDisk d;
    ASSERT_TRUE(d.ok);
    const std::string pdf = d / "log.pdf";
    const CliRun run = RunCli("case " + d.casePath + " --report " + pdf);
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string data = ReadAll(pdf);
    EXPECT_EQ(data.substr(0, 5), "%PDF-");
    EXPECT_NE(data.find("/Subtype /Image"), std::string::npos);
    // A successful write leaves no .partial file beside the PDF.
    EXPECT_FALSE(std::filesystem::exists(pdf + ".partial"));
}

TEST(CaseCli, BadCaseFilesAndCommandLinesExitTwo)
{
    CaseOnDisk d;
    ASSERT_TRUE(d.ok);
    // Two damaged copies of the case are made: one cut to half its length, and one whose version
    // reads 9.
    const std::string text = ReadAll(d.casePath);
    const std::string cut = d / "cut.json";
    WriteAll(cut, text.substr(0, text.size() / 2));
    const std::string newer = d / "newer.json";
    std::string v2 = text;
    // 12 is the length of "\"version\": 1", so exactly the digit 1 is replaced.
    v2.replace(v2.find("\"version\": 1"), 12, "\"version\": 9");
    WriteAll(newer, v2);
    const struct {
        std::string args;
        const char* expected;
    } cases[] = {
        {"case " + cut + " --check", "not valid JSON"},
        {"case " + newer + " --check", "version 9 is newer than this program reads"},
        {"case " + (d / "none.json") + " --check", "No such file"},
        {"case " + d.casePath, "one of --check and --report"},
        {"case " + d.casePath + " --report " + (d / "log.txt"), "reports are written as .csv, .html or .pdf"},
        {"case " + d.casePath + " --report " + (d / "no/such/folder.csv"), "folder.csv"},
    };
    // Every bad file and every bad command line must exit with code 2, and stderr must contain the
    // expected text.
    for (const auto& t : cases) {
        const CliRun run = RunCli(t.args);
        EXPECT_EQ(run.code, 2) << t.args;
        EXPECT_NE(run.err.find(t.expected), std::string::npos) << t.args << ": " << run.err;
    }
}

}  // namespace
