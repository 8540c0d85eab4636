// Gathers what the verification report shows and writes it.
#include "app/export/verify_html_report.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

#include "app/clipfiles/avi_frame.h"
#include "app/clipfiles/codec_id.h"
#include "app/clipfiles/integrity.h"
#include "app/export/file_digest.h"
#include "app/export/verify_html.h"
#include "app/info/clip_info_panel.h"
#include "app/info/panel_time.h"
#include "app/still/jpeg_encoder.h"
#include "app/still/pdf_output.h"
#include "app/walk/avi_clip_walk.h"
#include "app/walk/clip_walk.h"
#include "app/walk/frame_decode_loop.h"

extern "C" {
#include <libavutil/log.h>
}

#ifndef QUORVEX_VERSION
// Used when the build defines no version; the value follows "quorvex-cli " in the report's tool
// line.
#define QUORVEX_VERSION "unknown"
#endif

namespace {

// Family codes name a sound coding when audio is true and a picture coding otherwise, so one value
// gives two answers. The plain codec ids give one name either way, and any other value gives
// "unknown".
const char* CodecName(int codec, bool audio)
{
    switch (codec) {
    case CODEC_FAMILY2: return audio ? "8-bit ADPCM" : "MPEG-4 (multi-stream)";
    case CODEC_FAMILY4: return audio ? "IMA ADPCM" : "H.264";
    case CODEC_FAMILY5: return audio ? "G.726" : "H.264";
    case CODEC_H264: return "H.264";
    case CODEC_MPEG4: return "MPEG-4";
    case CODEC_MJPEG: return "Motion JPEG";
    case CODEC_PCM: return "PCM";
    case CODEC_ADPCM: return "ADPCM";
    case CODEC_G726: return "G.726";
    case CODEC_PCMU: return "G.711 u-law";
    case CODEC_PCMA: return "G.711 A-law";
    case CODEC_AAC: return "AAC";
    case CODEC_MPA: return "MPEG audio";
    case CODEC_I_ADPCM: return "IMA ADPCM";
    default: return "unknown";
    }
}

// Strips spaces only, not tabs or other blanks, from both ends, so "  PAL " gives "PAL". An empty
// or all-space string gives "".
std::string Trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// A thumbnail at most 240 pixels wide (even sizes), nearest neighbour.
std::vector<uint8_t> Thumbnail(const CFrameDecodeLoop& loop, const CJpegEncoder& encoder)
{
    // The picture is read as planar 4:2:0: the Y plane, then U, then V, each chroma plane half as
    // wide and half as high as Y, packed with no padding.
    const uint32_t w = loop.Width(), h = loop.Height();
    // Under 2 pixels either way there is no chroma sample to take, so no thumbnail is made.
    if (w < 2 || h < 2)
        return {};
    // The step is the width divided by 240, rounded up. A 720-wide picture gives step 3 and 240
    // columns. A 1920x1080 picture gives step 8, then 240x134 once the height of 135 is rounded
    // down to even.
    const uint32_t step = std::max<uint32_t>(1, (w + 239) / 240);
    const uint32_t tw = (w / step) & ~1u, th = (h / step) & ~1u;
    const uint8_t* y = loop.Picture();
    const uint8_t* u = y + size_t(w) * h;
    const uint8_t* v = u + size_t(w / 2) * (h / 2);
    std::vector<uint8_t> ty(size_t(tw) * th), tu(size_t(tw / 2) * (th / 2)), tv(tu.size());
    for (uint32_t r = 0; r < th; ++r)
        for (uint32_t c = 0; c < tw; ++c)
            ty[size_t(r) * tw + c] = y[size_t(r * step) * w + c * step];
    // Chroma is sampled with the same step on the half-size planes, so it stays aligned with the
    // luma samples taken above.
    for (uint32_t r = 0; r < th / 2; ++r)
        for (uint32_t c = 0; c < tw / 2; ++c) {
            tu[size_t(r) * (tw / 2) + c] = u[size_t(r * step) * (w / 2) + c * step];
            tv[size_t(r) * (tw / 2) + c] = v[size_t(r * step) * (w / 2) + c * step];
        }
    // The strides equal the plane widths because the thumbnail planes are tightly packed.
    JPEG_SOURCE s{tw, th, ty.data(), tu.data(), tv.data(), tw, tw / 2, tw / 2};
    // The output buffer allows two bytes per pixel plus 4096. A zero or negative result from the
    // encoder leaves an empty vector, so the frame is shown without a picture.
    std::vector<uint8_t> jpeg(size_t(tw) * th * 2 + 4096);
    const int n = encoder.Encode(jpeg.data(), jpeg.size(), s);
    jpeg.resize(n > 0 ? size_t(n) : 0);
    return jpeg;
}

// Gives the recording-time text with default options followed by the ISO UTC form in parentheses.
// It is used for failed frames, the first and last times, and the check time.
std::string TimeBoth(uint32_t utc)
{
    return RecordingTimeText(utc, TIME_OPTIONS{}) + " (" + IsoUtcTime(utc) + ")";
}

// Only '/' counts as a separator, so a path without one comes back whole.
std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Milliseconds become seconds with two decimals: 10040 gives "10.04 s".
std::string Seconds(int64_t ms)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f s", double(ms) / 1000.0);
    return text;
}

// Fail maps to Failed and Pass to Intact; any other check result counts as Unchecked.
FrameVerdict Verdict(FrameCheck c)
{
    return c == FrameCheck::Fail ? FrameVerdict::Failed : c == FrameCheck::Pass ? FrameVerdict::Intact
                                                                                : FrameVerdict::Unchecked;
}

// What a walk tells the report beside its rows.
struct GATHERED {
    // The walker's end state; the caller reads opened, complete and error from it.
    WALK_END end;
    // Sampled once, right after the walk returns.
    bool cancelled = false;
};

using ProgressFn = std::function<void(double)>;

// The export clip's frames and facts, as verify checks them.
GATHERED GatherExport(const std::string& clip, VERIFY_HTML_REPORT& report, const ProgressFn& progress,
                      const std::function<bool()>& cancelled)
{
    // One encoder at quality 85 serves every failed frame's thumbnail in this walk.
    CJpegEncoder encoder;
    encoder.Init();
    encoder.SetQuality(85);
    // Planar 4:2:0 is the layout Thumbnail reads.
    CFrameDecodeLoop loop(PictureFormat::Planar420);
    CClipWalker walker;
    FRAME_HEADER first{};
    uint32_t firstTime = 0, lastTime = 0;
    TIME_STAMP firstStamp{}, lastStamp{};
    int64_t keys = 0, audioBlocks = 0;
    int videoCodec = 0, audioCodec = 0;
    bool haveTime = false;
    // Both video and audio records pass through here, so the first and last recording times cover
    // the sound records too.
    auto seeTime = [&](uint32_t t) {
        firstTime = haveTime ? firstTime : t;
        lastTime = t;
        haveTime = true;
    };
    walker.Run(
        clip,
        [&](const FRAME_RECORD& r) {
            // After a cancel the callback does no more work; the cancel is acted on once Run
            // returns.
            if (cancelled())
                return;
            // Bytes read are mapped onto 0.2 to 0.95, after the digests' first fifth. Clamping the
            // position keeps the value at or below 0.95; halfway through the file gives 0.575.
            const uint64_t size = walker.Reader().FileSize();
            if (size > 0)
                progress(0.2 + 0.75 * double(std::min(walker.Reader().Position(), size)) / double(size));
            // The first video record supplies picture size, standard and video codec for the
            // facts.
            if (report.frames.empty()) {
                first = r.header;
                firstStamp = r.stamp;
                videoCodec = CFrameDecodeLoop::CodecOf(r);
            }
            lastStamp = r.stamp;
            seeTime(r.header.time);
            // The bool adds 0 or 1.
            keys += r.header.kind == FRAME_KEY;
            const FrameCheck c =
                CheckExportFrame(r.header, r.payload, r.payloadLength, r.checkBlock, r.checkValue,
                                 walker.Reader().KeyCheckBlockSize(), walker.Reader().FormatVersion());
            REPORT_FRAME f;
            // Numbered by the count so far, so frame numbers are 0-based in walk order.
            f.frame = uint32_t(report.frames.size());
            f.record = r.recordIndex;
            f.key = r.header.kind == FRAME_KEY;
            f.verdict = Verdict(c);
            // Failed frames get the full time with UTC; the others get the short text.
            f.time = f.verdict == FrameVerdict::Failed ? TimeBoth(r.header.time)
                                                       : RecordingTimeText(r.header.time, TIME_OPTIONS{});
            // Every frame is decoded, not only failed ones, so decoding follows the clip in order
            // as the player does, and a failed frame's picture comes from that running decoder.
            const bool decoded = loop.DecodeRecord(r) == FrameOutcome::Decoded;
            if (f.verdict == FrameVerdict::Failed && decoded)
                f.jpeg = Thumbnail(loop, encoder);
            report.frames.push_back(std::move(f));
        },
        [&](const FRAME_RECORD& r) {
            // The sound codec is taken from the first audio record only.
            if (audioBlocks++ == 0)
                audioCodec = CFrameDecodeLoop::CodecOf(r);
            seeTime(r.header.time);
        });
    GATHERED g{walker.End(), cancelled()};
    // An unopened or cancelled clip gets no facts; the caller turns it into an error.
    if (!g.end.opened || g.cancelled)
        return g;

    const CExportReader& rd = walker.Reader();
    auto& facts = report.facts;
    facts.emplace_back("File", report.clipName);
    facts.emplace_back("Recorder model", std::string(rd.ModelCode()) + " (family " + std::to_string(rd.Family()) + ")");
    // Picture facts exist only when at least one video frame was seen.
    if (!report.frames.empty()) {
        facts.emplace_back("Picture size", std::to_string(first.width) + " x " + std::to_string(first.height));
        facts.emplace_back("Video standard", Trim(StandardText(first.standard)));
        facts.emplace_back("Video coding", CodecName(videoCodec, false));
    }
    facts.emplace_back("Sound coding", audioBlocks ? CodecName(audioCodec, true) : "no sound");
    if (haveTime) {
        facts.emplace_back("First recording time", TimeBoth(firstTime));
        facts.emplace_back("Last recording time", TimeBoth(lastTime));
    }
    if (!report.frames.empty()) {
        // In tick mode the span is the low-stamp difference times the frame interval: low 100 to
        // 350 at interval 40 gives 10000 ms. Otherwise high counts units of 1000 ms and low is
        // divided by 1000: high 10 to 12 with low 500000 to 250000 gives 2000 - 250 = 1750 ms.
        const int interval = rd.FrameInterval();
        const int64_t span = rd.TimeMode() == TIME_MODE_TICKS
                                 ? (int64_t(lastStamp.low) - int64_t(firstStamp.low)) * interval
                                 : (int64_t(lastStamp.high) - int64_t(firstStamp.high)) * 1000 +
                                       (int64_t(lastStamp.low) - int64_t(firstStamp.low)) / 1000;
        // One interval is added for the last frame's own length, so 10000 ms at interval 40 reads
        // "10.04 s".
        facts.emplace_back("Duration", Seconds(span + interval));
    }
    // The count includes every video record, whatever its verdict.
    facts.emplace_back("Video frames", std::to_string(report.frames.size()) + " (" + std::to_string(keys) +
                                           " key frames)");
    facts.emplace_back("Sound blocks", std::to_string(audioBlocks));
    return g;
}

// The AVI clip's frames and facts: every video chunk is a frame, checked as
// verify checks it (a chunk without a check value is not checked).
GATHERED GatherAvi(const std::string& clip, VERIFY_HTML_REPORT& report, const ProgressFn& progress,
                   const std::function<bool()>& cancelled)
{
    // One encoder per walk, reused for each failed frame's thumbnail, as in the export path.
    CJpegEncoder encoder;
    encoder.Init();
    encoder.SetQuality(85);
    CFrameDecodeLoop loop(PictureFormat::Planar420);
    CAviClipWalker walker;
    uint32_t firstTime = 0, lastTime = 0, width = 0, height = 0;
    bool haveTime = false;
    int videoCodec = 0;
    int64_t durationMs = 0, lastDuration = 0;
    walker.Run(clip, [&](const AVI_WALK_FRAME& w) {
        if (cancelled())
            return;
        // Progress follows the frame index, with index + 1 so the last frame reaches 0.95.
        if (walker.FrameCount() > 0)
            progress(0.2 + 0.75 * double(w.index + 1) / double(walker.FrameCount()));
        // The reader gives the last frame no duration: it lasts as the one before.
        durationMs += w.durationMs ? w.durationMs : lastDuration;
        // Durations 40, 40, 0 give a total of 120 ms, because the zero takes the 40 before it.
        lastDuration = w.durationMs ? w.durationMs : lastDuration;
        REPORT_FRAME f;
        f.frame = w.index;
        AVI_FRAME_CHUNK chunk;
        // A chunk that cannot be parsed stays Unchecked rather than Failed.
        const bool located = ParseAviFrameChunk(w.chunk, w.size, walker.Variant(), walker.CheckBlockSize(), &chunk);
        f.verdict = !located || chunk.check == AviCheck::None ? FrameVerdict::Unchecked
                                                              : Verdict(CheckAviFrame(w.chunk, chunk));
        // Only chunks that carry info give a time; frames without one keep an empty time.
        if (located && chunk.hasInfo) {
            firstTime = haveTime ? firstTime : chunk.info.time;
            lastTime = chunk.info.time;
            haveTime = true;
            f.time = f.verdict == FrameVerdict::Failed ? TimeBoth(chunk.info.time)
                                                       : RecordingTimeText(chunk.info.time, TIME_OPTIONS{});
        }
        // The codec is looked up on every located chunk until one gives a nonzero code.
        if (located && videoCodec == 0)
            videoCodec = AviPictureCodec(chunk, walker.Variant());
        // Decoded as the AVI step decodes (every chunk, the check off).
        const bool decoded = loop.DecodeAviChunk(w.chunk, w.size, walker.Variant(), walker.CheckBlockSize()) ==
                             FrameOutcome::Decoded;
        // The picture size comes from the first frame that decodes.
        if (decoded && width == 0) {
            width = loop.Width();
            height = loop.Height();
        }
        if (f.verdict == FrameVerdict::Failed && decoded)
            f.jpeg = Thumbnail(loop, encoder);
        report.frames.push_back(std::move(f));
    });
    GATHERED g{walker.End(), cancelled()};
    if (!g.end.opened || g.cancelled)
        return g;

    CAviReader& rd = walker.Reader();
    auto& facts = report.facts;
    facts.emplace_back("File", report.clipName);
    facts.emplace_back("Recorder model", "AVI clip, variant " + std::to_string(walker.Variant()));
    if (width > 0)
        facts.emplace_back("Picture size", std::to_string(width) + " x " + std::to_string(height));
    if (videoCodec != 0)
        facts.emplace_back("Video coding", CodecName(videoCodec, false));
    // Two known audio handlers are named; any other handler on a clip with sound is reported as
    // PCM.
    const uint32_t handler = rd.GetAudioHandler();
    facts.emplace_back("Sound coding", !rd.HasAudio()              ? "no sound"
                                       : handler == AVI_AUDIO_QA ? "QA"
                                       : handler == AVI_AUDIO_QB ? "QB"
                                                                 : "PCM");
    if (haveTime) {
        facts.emplace_back("First recording time", TimeBoth(firstTime));
        facts.emplace_back("Last recording time", TimeBoth(lastTime));
    }
    // This is the sum of the per-frame durations gathered above, not the difference between
    // recording times.
    facts.emplace_back("Duration", Seconds(durationMs));
    // AVI frames carry no key flag here, so no key-frame count is given.
    facts.emplace_back("Video frames", std::to_string(report.frames.size()));
    return g;
}

}  // namespace

bool WriteVerifyReport(const std::string& clip, const std::string& reportPath,
                       const VERIFY_REPORT_OPTIONS& options, VERIFY_REPORT_RESULT* result)
{
    // result must not be null. It is reset first so fields from an earlier call do not carry over.
    VERIFY_REPORT_RESULT& res = *result;
    res = VERIFY_REPORT_RESULT{};
    // A null cancel pointer means the run is never cancelled.
    auto cancelled = [&] { return options.cancel && options.cancel->load(); };
    // Digests first (a fifth of the way), then the walk by the bytes read.
    int shownStep = -1;
    // Only changes of int(done * 200) reach the caller: 0.574 and 0.576 fall in steps 114 and 115,
    // so both pass, while 0.5741 after 0.574 is dropped. This keeps the calls to about two
    // hundred.
    auto progress = [&](double done) {
        const int step = int(done * 200);
        if (options.progress && step != shownStep) {
            shownStep = step;
            options.progress(done);
        }
    };
    // A cancel takes precedence over the given message. The lambda always returns false, so
    // callers can return stop(...) directly.
    auto stop = [&](std::string error) {
        res.cancelled = cancelled();
        res.error = res.cancelled ? "cancelled" : std::move(error);
        return false;
    };
    progress(0);
    // This sets FFmpeg's process-wide log level, so damaged frames do not fill stderr with decoder
    // messages.
    av_log_set_level(AV_LOG_FATAL);
    VERIFY_HTML_REPORT report;
    report.clipName = BaseName(clip);
    report.toolVersion = std::string("quorvex-cli ") + QUORVEX_VERSION;
    // The current clock is cut to 32 bits to fit the recording-time formatters.
    report.checkedAt = TimeBoth(uint32_t(std::time(nullptr)));

    FILE_DIGESTS digests;
    std::string error;
    // The digests come first and take the first fifth of the progress range.
    if (!DigestFile(clip, &digests, &error, options.cancel))
        return stop(error);
    progress(0.2);
    report.sha256 = digests.sha256;
    report.md5 = digests.md5;

    // The file type decides which gatherer fills the frames and facts.
    const GATHERED g = IsAviClip(clip) ? GatherAvi(clip, report, progress, cancelled)
                                       : GatherExport(clip, report, progress, cancelled);
    if (!g.end.opened)
        return stop(clip + ": invalid clip: " + g.end.error);
    // The cancel is checked again here, since one may arrive after the walk's own check.
    if (g.cancelled || cancelled())
        return stop("");
    // Everything verify finds: an unreadable part, a cut tail, failed frames.
    report.complete = g.end.complete;
    report.error = g.end.error;
    // The text is empty when the file does not end inside a frame header.
    report.cutTail = WalkWarningText(g.end);

    const std::string html = BuildVerifyHtml(report);
    // Writing goes to the .partial name and is renamed only after a full write, so a failed run
    // leaves no report.
    const std::string temp = reportPath + ".partial";
    // The match is case-sensitive, and the name must be longer than ".pdf" itself.
    const bool pdf = reportPath.size() > 4 && reportPath.compare(reportPath.size() - 4, 4, ".pdf") == 0;
    bool written = false;
    if (pdf) {
        written = WriteHtmlReportPdf(html, temp, &error);
    } else if (std::FILE* f = std::fopen(temp.c_str(), "wb")) {
        written = std::fwrite(html.data(), 1, html.size(), f) == html.size();
        // A failing fclose also fails the write, because buffered bytes may not have reached the
        // file.
        written = std::fclose(f) == 0 && written;
    }
    // A cancel that arrives after writing still stops the rename. On any failure the partial file
    // is removed.
    if (!written || cancelled() || std::rename(temp.c_str(), reportPath.c_str()) != 0) {
        std::remove(temp.c_str());
        return stop(reportPath + ": cannot write the report" + (error.empty() ? "" : ": " + error));
    }
    progress(1);
    // Scanned after writing, for the exit code only.
    const bool anyFailed = std::any_of(report.frames.begin(), report.frames.end(),
                                       [](const REPORT_FRAME& x) { return x.verdict == FrameVerdict::Failed; });
    // The verdict line is the same one the page opens with.
    res.written = true;
    res.verdict = VerdictLine(report);
    // As verify exits: 2 for a clip not read to its end or cut inside a
    // frame header, else 1 when a frame failed.
    res.code = !report.complete || !report.cutTail.empty() ? 2 : anyFailed ? 1 : 0;
    return true;
}

// Runs with no progress and no cancel. A report that is not written exits 2, whatever the clip
// held.
int WriteVerifyHtmlReport(const std::string& clip, const std::string& reportPath)
{
    VERIFY_REPORT_RESULT result;
    if (!WriteVerifyReport(clip, reportPath, {}, &result)) {
        std::fprintf(stderr, "quorvex-cli: %s\n", result.error.c_str());
        return 2;
    }
    std::fprintf(stderr, "quorvex-cli: %s\n", result.verdict.c_str());
    return result.code;
}
