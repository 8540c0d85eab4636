// verify --report: the HTML page lists exactly the frames verify --json
// fails, with a picture where the frame decodes; it is well formed and
// needs nothing from outside.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "app/export/verify_html.h"
#include "app/export/verify_html_report.h"
#include "tests/support/cli_run.h"
#include "app/clipfiles/avi_reader.h"
#include "tools/clipwriter/avi_clip.h"
#include "tools/clipwriter/clip_maker.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file as bytes through its stream buffer, so the page is compared exactly as
// written, with no newline translation.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Python's HTML parser with a stack of open elements: "ok" when every
// element closes in order.
std::string CheckWellFormed(const std::string& path)
{
    // Void elements are never pushed because they have no end tag. A close that does not match the
    // top of the stack records only the first error. At the end the script prints that error, or
    // else the elements still open, or else "ok".
    const std::string script =
        "import sys, html.parser\n"
        "VOID = {'meta','img','br','hr','link','input'}\n"
        "class P(html.parser.HTMLParser):\n"
        "    def __init__(s): super().__init__(); s.stack=[]; s.err=None\n"
        "    def handle_starttag(s, t, a):\n"
        "        if t not in VOID: s.stack.append(t)\n"
        "    def handle_endtag(s, t):\n"
        "        if not s.stack or s.stack.pop() != t: s.err = s.err or 'bad close ' + t\n"
        "p = P(); p.feed(open(sys.argv[1], encoding='utf-8').read()); p.close()\n"
        "print(p.err or ('unclosed ' + ' '.join(p.stack) if p.stack else 'ok'))\n";
    // The script goes beside the page and is removed once it has run, so the test leaves no file
    // of its own behind.
    const std::string scriptPath = path + ".py";
    std::ofstream(scriptPath) << script;
    std::string out;
    // If the process cannot be started, out stays empty and the caller's comparison with "ok\n"
    // fails.
    if (std::FILE* p = popen(("python3 '" + scriptPath + "' '" + path + "'").c_str(), "r")) {
        char buf[256];
        // Collects every line the script prints; a good page gives exactly "ok\n".
        while (std::fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    fs::remove(scriptPath);
    return out;
}

// A small QM2070 clip (352x288, a key frame every 10).
CLIP_OPTIONS SmallClip(int frames)
{
    // With gop 10, a 40-frame clip has key frames at 0, 10, 20 and 30, which is the "40 (4 key
    // frames)" the report must state.
    CLIP_OPTIONS o;
    o.file.model = "QM2070";
    o.width = 352;
    o.height = 288;
    o.frames = frames;
    o.gop = 10;
    return o;
}

}  // namespace

TEST(VerifyReport, ListsExactlyTheTamperedFramesWithTheirPictures)
{
    // The process id keeps concurrent runs of the suite from sharing a folder.
    const fs::path dir = fs::temp_directory_path() / ("qv_report_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // A record of -1 leaves the clip untouched, so that case checks the report of an intact clip.
    struct Case {
        int record;     // flipped record (its index, counted from 1)
        int offset;
        bool picture;   // the damaged frame still decodes
    } cases[] = {{2, 500, true}, {15, 300, false}, {-1, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        // The clip is rebuilt at the same path for each case, so each case carries only its own
        // flipped byte.
        const std::string clip = (dir / "t.exp").string();
        CLIP_RESULT made;
        ASSERT_TRUE(MakeExportClip(clip, SmallClip(40), &made)) << made.error;
        if (c.record >= 0) {
            ASSERT_TRUE(FlipPayloadByte(clip, made.records[size_t(c.record - 1)], uint32_t(c.offset)));
        }
        const std::string report = (dir / "t.html").string();

        // Both runs read the same clip; the report run must exit with the same code that verify
        // --json gives.
        const CliRun json = RunCli("verify '" + clip + "' --json");
        const CliRun html = RunCli("verify '" + clip + "' --report '" + report + "'");
        EXPECT_EQ(html.code, json.code) << html.err;
        const std::string page = ReadText(report);

        // The failed rows name exactly the frames (and records) verify --json lists.
        std::string frames, records;
        // Each failed row yields its frame and record number in page order. They are joined with
        // ", " so they match the JSON text: one failure at frame 1, record 2 gives "[1]" and
        // "[2]", and the intact clip gives "[]".
        const std::regex failRow("<tr class=\"fail\"><td>(\\d+) \\(record (\\d+)\\)");
        for (std::sregex_iterator it(page.begin(), page.end(), failRow), end; it != end; ++it) {
            frames += (frames.empty() ? "" : ", ") + (*it)[1].str();
            records += (records.empty() ? "" : ", ") + (*it)[2].str();
        }
        EXPECT_EQ("[" + frames + "]", JsonMembers(json.out, "failures", "frame"));
        EXPECT_EQ("[" + records + "]", JsonMembers(json.out, "failures", "record"));
        // A JPEG appears exactly when the damaged frame still decodes, so the intact clip's page
        // carries no picture at all.
        EXPECT_EQ(page.find("image/jpeg") != std::string::npos, c.picture);
        EXPECT_NE(page.find(c.record >= 0 ? "1 frame has been changed or damaged" : "Every checked frame is intact"),
                  std::string::npos);

        // Self-contained: no scripts, nothing fetched, every picture inline.
        EXPECT_EQ(CheckWellFormed(report), "ok\n");
        EXPECT_EQ(page.find("<script"), std::string::npos);
        EXPECT_EQ(page.find("http:"), std::string::npos);
        EXPECT_EQ(page.find("https:"), std::string::npos);
        EXPECT_EQ(page.find("<link"), std::string::npos);
        // The negative lookahead matches any src attribute that does not start with data:, so
        // every image must be embedded inline.
        EXPECT_EQ(std::regex_search(page, std::regex("src=\"(?!data:)")), false);
        // Each fact must appear somewhere in the page's text; where it appears is not checked.
        for (const char* fact : {"QM2070", "352 x 288", "PAL", "H.264", "2026-01-02T03:04:05Z", "40 (4 key frames)",
                                 "quorvex-cli 0.1.0"})
            EXPECT_NE(page.find(fact), std::string::npos) << fact;
    }
    fs::remove_all(dir);
}

// verify and its report find the same: a file cut inside a frame header
// (alone and with a damaged frame) exits 2 from both, and the report says
// so in verify's words; the rows still name the damaged frame.
TEST(VerifyReport, AgreesWithVerifyOnACutTail)
{
    const fs::path dir = fs::temp_directory_path() / ("qv_report_cut_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The clip writer's path comes in as a compile-time definition; the test runs it as a separate
    // program.
    const std::string writer = QV_CLIPWRITER;
    const struct {
        const char* damage;
        const char* verdict;
    } cases[] = {
        {"", "The file ends inside a frame header (20 bytes): the clip is cut short and not intact"},
        {" --flip-record 4", "1 frame has been changed or damaged since recording (19 checked). The file ends "
                             "inside a frame header (20 bytes): the clip is cut short."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        const std::string clip = (dir / "cut.exp").string(), report = (dir / "cut.html").string();
        // The writer's clip cut 20 bytes into the header of its last record.
        CLIP_OPTIONS o = SmallClip(20);
        o.audio = false;
        // A group longer than the clip leaves frame 0 as its only key frame.
        o.gop = 25;
        CLIP_RESULT made;
        ASSERT_TRUE(MakeExportClip(clip, o, &made)) << made.error;
        // The cut falls 20 bytes into the last record's header, which is the "20 bytes" both
        // verify and the report must quote.
        const std::string cut = std::to_string(made.records.back().headerOffset + 20);
        // The writer rebuilds the clip in place with the same settings, adding the optional flip
        // and the truncation. The offset comes from the clip made above, so it relies on both
        // producing the same layout.
        ASSERT_EQ(std::system((writer + " '" + clip + "' --model QM2070 --size 352x288 --frames 20 --no-audio" +
                               c.damage + " --truncate " + cut + " 2>/dev/null").c_str()),
                  0);

        const CliRun verify = RunCli("verify '" + clip + "'");
        const CliRun html = RunCli("verify '" + clip + "' --report '" + report + "'");
        // A cut tail exits 2, whether or not a frame is also damaged.
        EXPECT_EQ(verify.code, 2) << verify.err;
        EXPECT_EQ(html.code, verify.code) << html.err;
        EXPECT_NE(verify.err.find("the file ends inside a frame header (20 bytes)"), std::string::npos) << verify.err;
        const std::string page = ReadText(report);
        EXPECT_NE(page.find(c.verdict), std::string::npos) << page.substr(0, 2000);
        EXPECT_NE(page.find("class=\"verdict bad\""), std::string::npos);
        EXPECT_NE(html.err.find(c.verdict), std::string::npos) << html.err;
        // A non-empty damage option means record 4 was flipped; 19 frames are checked because the
        // last one is cut off.
        const bool damaged = *c.damage != 0;
        EXPECT_EQ(page.find("<tr class=\"fail\"><td>3 (record 4)") != std::string::npos, damaged);
        EXPECT_EQ(verify.out.find("failed frame 3 (record 4)") != std::string::npos, damaged) << verify.out;
    }
    fs::remove_all(dir);
}

// An AVI clip's report: frames by their index alone, the damaged one
// listed as verify lists it, the same exit code.
TEST(VerifyReport, AviClipWithADamagedFrame)
{
    // Variant 3 with 12 frames in groups of 6 gives key frames at 0 and 6.
    const fs::path dir = fs::temp_directory_path() / ("qv_report_avi_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string clip = (dir / "a.avi").string(), report = (dir / "a.html").string();
    AVI_CLIP_OPTIONS o;
    o.variant = 3;
    o.frames = 12;
    o.gop = 6;
    o.audio = AVI_AUDIO_QB;
    AVI_CLIP_RESULT made;
    ASSERT_TRUE(MakeAviClip(clip, o, &made)) << made.error;
    // Flips the last byte of video chunk 8, late enough in the chunk that the frame still decodes.
    ASSERT_TRUE(FlipAviFrameByte(clip, made, 8, made.videoSizes[8] - 1));
    const CliRun json = RunCli("verify --json '" + clip + "'");
    const CliRun html = RunCli("verify '" + clip + "' --report '" + report + "'");
    // Damage without a cut exits 1, against 2 for a cut tail.
    EXPECT_EQ(json.code, 1) << json.err;
    EXPECT_EQ(html.code, json.code) << html.err;
    EXPECT_EQ(JsonMembers(json.out, "failures", "frame"), "[8]");
    // AVI frames have no record numbers, so the JSON gives null.
    EXPECT_EQ(JsonMembers(json.out, "failures", "record"), "[null]");
    const std::string page = ReadText(report);
    // The row names the frame by its chunk index alone, with no "(record …)" part.
    EXPECT_NE(page.find("<tr class=\"fail\"><td>8</td>"), std::string::npos);
    EXPECT_NE(page.find("1 frame has been changed or damaged since recording (12 checked)"), std::string::npos);
    EXPECT_NE(page.find("image/jpeg"), std::string::npos);  // the damaged frame still decodes
    for (const char* fact : {"AVI clip, variant 3", "352 x 288", "H.264", "QB", "0&ndash;7"})
        EXPECT_NE(page.find(fact), std::string::npos) << fact;
    EXPECT_EQ(CheckWellFormed(report), "ok\n");
    fs::remove_all(dir);
}

// Builds a page directly from hostile text: each of < > & ' " must come out as an entity, so the
// injected script tag never appears raw.
TEST(VerifyReport, TextIsEscaped)
{
    VERIFY_HTML_REPORT r;
    r.clipName = "<script>alert('x')</script>&.exp";
    r.facts.emplace_back("Bank", "\"a\" <b>");
    const std::string page = BuildVerifyHtml(r);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;.exp"), std::string::npos);
    EXPECT_NE(page.find("&quot;a&quot; &lt;b&gt;"), std::string::npos);
    // Three bytes encode to four characters with no padding; two bytes give one '=', and one byte
    // gives two.
    EXPECT_EQ(Base64({'M', 'a', 'n'}), "TWFu");
    EXPECT_EQ(Base64({'M', 'a'}), "TWE=");
    EXPECT_EQ(Base64({'M'}), "TQ==");
}

// FILE.pdf: the same page through Qt's PDF writer, with its text and the
// damaged frame's picture.
TEST(VerifyReport, PdfCarriesTheSamePage)
{
    const fs::path dir = fs::temp_directory_path() / ("qv_report_pdf_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string clip = (dir / "p.exp").string();
    CLIP_RESULT made;
    ASSERT_TRUE(MakeExportClip(clip, SmallClip(20), &made)) << made.error;
    ASSERT_TRUE(FlipPayloadByte(clip, made.records[1], 500));
    const std::string pdf = (dir / "p.pdf").string();
    // The offscreen platform lets Qt paint the PDF without a display.
    const CliRun run = RunCli("verify '" + clip + "' --report '" + pdf + "'", "QT_QPA_PLATFORM=offscreen");
    EXPECT_EQ(run.code, 1) << run.err;
    std::string text;
    // The page text and the list of embedded images come through one pipe, so both are searched in
    // the same string.
    if (std::FILE* p = popen(("pdftotext -layout '" + pdf + "' - && pdfimages -list '" + pdf + "'").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            text.append(buf, n);
        pclose(p);
    }
    EXPECT_NE(text.find("1 frame has been changed or damaged since recording (20 checked)."), std::string::npos) << text;
    EXPECT_NE(text.find("FAILED"), std::string::npos);
    // The thumbnail is listed at 176 x 144, half the clip's 352 x 288 in each direction.
    EXPECT_NE(text.find(" image     176   144"), std::string::npos);  // the thumbnail
    // A finished write must leave no .partial file beside the PDF.
    EXPECT_FALSE(fs::exists(pdf + ".partial"));
    fs::remove_all(dir);
}

// The writer as the window calls it: progress rises to 1 on success; a
// cancel mid-way (or a folder that is not there) leaves no file.
TEST(VerifyReport, ProgressAndCancelLeaveNothingBehind)
{
    const fs::path dir = fs::temp_directory_path() / ("qv_report_cancel_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string clip = (dir / "c.exp").string();
    CLIP_RESULT made;
    ASSERT_TRUE(MakeExportClip(clip, SmallClip(40), &made)) << made.error;

    std::vector<double> seen;
    std::atomic<bool> cancel{false};
    VERIFY_REPORT_OPTIONS options;
    options.progress = [&](double done) { seen.push_back(done); };
    VERIFY_REPORT_RESULT r;
    // Progress must never go back, must be reported more than three times, and must start at 0 and
    // end at 1.
    ASSERT_TRUE(WriteVerifyReport(clip, (dir / "c.html").string(), options, &r)) << r.error;
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    ASSERT_GT(seen.size(), 3u);
    EXPECT_EQ(seen.front(), 0.0);
    EXPECT_EQ(seen.back(), 1.0);
    // Removing the first report lets the final listing show that the cancelled runs wrote nothing.
    fs::remove(dir / "c.html");

    // The cancel flag is raised from inside the progress callback once half the work is done, for
    // both the HTML and the PDF writer.
    for (const char* name : {"c.html", "c.pdf"}) {
        options.cancel = &cancel;
        // The previous run left the flag set, so it must be cleared first or the run would stop at
        // once.
        cancel = false;
        options.progress = [&](double done) {
            if (done >= 0.5)
                cancel = true;
        };
        EXPECT_FALSE(WriteVerifyReport(clip, (dir / name).string(), options, &r));
        EXPECT_TRUE(r.cancelled) << name;
        EXPECT_FALSE(r.written);
    }
    // Clearing the options also drops the cancel pointer, so a folder that does not exist must
    // fail as an error, not as a cancel.
    options = {};
    EXPECT_FALSE(WriteVerifyReport(clip, (dir / "missing" / "c.html").string(), options, &r));
    EXPECT_FALSE(r.cancelled);
    EXPECT_NE(r.error.find("cannot write the report"), std::string::npos) << r.error;
    // Only the clip may remain: no report, no .partial file and no leftover helper file.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"c.exp"});
    fs::remove_all(dir);
}
