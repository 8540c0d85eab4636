// The verification report page.
#include "app/export/verify_html.h"

#include <cctype>
#include <cstdio>

namespace {

// Inline styles only, which the page's Content-Security-Policy permits.
const char kStyle[] =
    "body{font-family:'DejaVu Sans',Arial,sans-serif;margin:2em;color:#222;max-width:60em}"
    "h1{font-size:1.5em;margin-bottom:.2em}h2{font-size:1.15em;margin-top:1.6em;border-bottom:1px solid #ccc}"
    ".verdict{font-size:1.2em;font-weight:bold;padding:.6em 1em;border-radius:4px}"
    ".ok{background:#e3f4e1;color:#1d5e1a;border:1px solid #8fc98a}"
    ".bad{background:#fbe4e4;color:#8a1c1c;border:1px solid #e09a9a}"
    "table{border-collapse:collapse;margin:.5em 0}td,th{border:1px solid #ccc;padding:.25em .6em;text-align:left;"
    "vertical-align:top}th{background:#f2f2f2}.mono{font-family:'DejaVu Sans Mono',monospace;word-break:break-all}"
    "tr.fail td,tr.cut td{background:#fdf1f1}img{display:block;max-width:200px;border:1px solid #999}"
    ".small{color:#666;font-size:.9em}";

// Intact, and any value not listed, read as "intact".
const char* VerdictWord(FrameVerdict v)
{
    switch (v) {
    case FrameVerdict::Failed:
        return "FAILED";
    case FrameVerdict::Unchecked:
        return "not checked";
    case FrameVerdict::Intact:
        break;
    }
    return "intact";
}

// Singular only for exactly 1: Count(0, "frame", "frames") gives "0 frames".
std::string Count(int64_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "9 (record 12)"; a run "0&ndash;8 (records 1&ndash;11)"; AVI frames alone.
std::string FramesCell(const REPORT_FRAME& a, const REPORT_FRAME& b)
{
    // The same object stands for one frame. A record is shown only when it is not negative, which
    // AVI frames are not.
    if (&a == &b)
        return std::to_string(a.frame) + (a.record >= 0 ? " (record " + std::to_string(a.record) + ")" : "");
    std::string cell = std::to_string(a.frame) + "&ndash;" + std::to_string(b.frame);
    // The record range is shown only when both ends have a record.
    if (a.record >= 0 && b.record >= 0)
        cell += " (records " + std::to_string(a.record) + "&ndash;" + std::to_string(b.record) + ")";
    return cell;
}

}  // namespace

// Escapes the five characters that matter in text and in quoted attributes. Bytes of 0x80 and
// above pass through, so UTF-8 text stays whole.
std::string HtmlEscape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default:
            // Control characters other than tab and newline are dropped.
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n')
                out += c;
        }
    }
    return out;
}

// The standard alphabet with "=" padding: 4 bytes give one full group plus one byte left over, so
// 8 characters ending in "==".
std::string Base64(const std::vector<uint8_t>& data)
{
    static const char kTable[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Reserves the exact output size: every started group of 3 bytes becomes 4 characters.
    out.reserve((data.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        const uint32_t v = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8 | data[i + 2];
        out += {kTable[v >> 18], kTable[(v >> 12) & 63], kTable[(v >> 6) & 63], kTable[v & 63]};
    }
    // One byte left over gives two characters and "=="; two bytes give three characters and "=".
    if (i + 1 == data.size()) {
        const uint32_t v = uint32_t(data[i]) << 16;
        out += {kTable[v >> 18], kTable[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == data.size()) {
        const uint32_t v = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8;
        out += {kTable[v >> 18], kTable[(v >> 12) & 63], kTable[(v >> 6) & 63], '='};
    }
    return out;
}

// The checks run in order: a read that stopped early, then failed frames (with the cut appended),
// then a cut alone, then nothing checked, then all intact. checked counts both failed and intact
// frames.
std::string VerdictLine(const VERIFY_HTML_REPORT& r)
{
    int64_t failed = 0, checked = 0;
    for (const REPORT_FRAME& f : r.frames) {
        failed += f.verdict == FrameVerdict::Failed;
        checked += f.verdict != FrameVerdict::Unchecked;
    }
    if (!r.complete)
        return "The clip could not be read to its end (" + r.error + "): it is not intact.";
    std::string cut;
    if (!r.cutTail.empty()) {
        // The cut text starts a sentence here, so its first letter is capitalised.
        cut = r.cutTail;
        cut[0] = char(std::toupper(static_cast<unsigned char>(cut[0])));
    }
    if (failed > 0) {
        const std::string line = Count(failed, "frame has", "frames have") +
                                 " been changed or damaged since recording (" + std::to_string(checked) +
                                 " checked)";
        return cut.empty() ? line + "." : line + ". " + cut + ": the clip is cut short.";
    }
    if (!cut.empty())
        return cut + ": the clip is cut short and not intact (" + Count(checked, "frame", "frames") +
               " checked, every one intact).";
    if (checked == 0)
        return "No frame of this clip carries a check value: nothing could be checked.";
    return "Every checked frame is intact (" + Count(checked, "frame", "frames") + " checked).";
}

std::string BuildVerifyHtml(const VERIFY_HTML_REPORT& r)
{
    int64_t failed = 0;
    for (const REPORT_FRAME& f : r.frames)
        failed += f.verdict == FrameVerdict::Failed;
    // A clip in which no frame could be checked still counts as good and gets the "ok" style.
    const bool good = r.complete && r.cutTail.empty() && failed == 0;

    std::string h;
    h += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">";
    // The policy blocks scripts and any outside load; images are allowed only as data: URIs, which
    // the thumbnails of failed frames use.
    h += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data:; "
         "style-src 'unsafe-inline'\">";
    h += "<title>Verification report: " + HtmlEscape(r.clipName) + "</title><style>";
    h += kStyle;
    h += "</style></head><body>\n";
    h += "<h1>Verification report</h1><p class=\"small\">" + HtmlEscape(r.clipName) + "</p>\n";
    h += std::string("<p class=\"verdict ") + (good ? "ok" : "bad") + "\" id=\"verdict\">" +
         HtmlEscape(VerdictLine(r)) + "</p>\n";

    h += "<h2>The clip</h2><table>";
    for (const auto& [label, value] : r.facts)
        h += "<tr><th>" + HtmlEscape(label) + "</th><td>" + HtmlEscape(value) + "</td></tr>";
    h += "<tr><th>SHA-256 of the file</th><td class=\"mono\">" + HtmlEscape(r.sha256) + "</td></tr>";
    h += "<tr><th>MD5 of the file</th><td class=\"mono\">" + HtmlEscape(r.md5) + "</td></tr>";
    h += "</table>\n";

    h += "<h2>Frame checks</h2>";
    h += "<p>Each video frame carries a check value written by the recorder: key frames an MD5 digest, "
         "other frames a CRC. A frame whose contents no longer match its value has been changed or "
         "damaged.</p>\n";
    h += "<table id=\"checks\"><tr><th>Frames</th><th>Result</th><th>Recording time</th><th>Picture</th></tr>";
    // Failed frames come first, each in its own row with its thumbnail when one decodes.
    for (const REPORT_FRAME& f : r.frames) {
        if (f.verdict != FrameVerdict::Failed)
            continue;
        h += "<tr class=\"fail\"><td>" + FramesCell(f, f) + (f.key ? " (key)" : "") +
             "</td><td>FAILED</td><td>" + HtmlEscape(f.time) + "</td><td>";
        if (f.jpeg.empty())
            h += "no picture (it does not decode)";
        else
            h += "<img alt=\"frame " + std::to_string(f.frame) + "\" src=\"data:image/jpeg;base64," + Base64(f.jpeg) +
                 "\">";
        h += "</td></tr>\n";
    }
    // The rest as runs of consecutive frames with one verdict.
    for (size_t i = 0; i < r.frames.size();) {
        const FrameVerdict v = r.frames[i].verdict;
        if (v == FrameVerdict::Failed) {
            ++i;
            continue;
        }
        // A failed frame ends a run because its verdict differs. Verdicts intact, intact, failed,
        // intact give the run 0 to 1 and then frame 3 alone, whose cell FramesCell writes as a
        // single frame.
        size_t j = i;
        while (j + 1 < r.frames.size() && r.frames[j + 1].verdict == v)
            ++j;
        const std::string range = FramesCell(r.frames[i], r.frames[j]);
        std::string time = HtmlEscape(r.frames[i].time);
        // The run's end time is shown only when it differs from the start time.
        if (j > i && r.frames[j].time != r.frames[i].time)
            time += " &ndash; " + HtmlEscape(r.frames[j].time);
        h += "<tr><td>" + range + "</td><td>" + VerdictWord(v) + " (" + Count(int64_t(j - i + 1), "frame", "frames") +
             ")</td><td>" + time + "</td><td></td></tr>\n";
        i = j + 1;
    }
    // The cut row always comes after every frame row.
    if (!r.cutTail.empty())
        h += "<tr class=\"cut\"><td>end of file</td><td>CUT</td><td></td><td>" + HtmlEscape(r.cutTail) +
             "; everything before it was checked</td></tr>\n";
    h += "</table>\n";
    // The tool version and the check time are escaped like every other value taken from the
    // report.
    h += "<h2>About this check</h2><table><tr><th>Checked with</th><td>" + HtmlEscape(r.toolVersion) +
         "</td></tr><tr><th>Checked at</th><td>" + HtmlEscape(r.checkedAt) + "</td></tr></table>\n";
    h += "</body></html>\n";
    return h;
}
