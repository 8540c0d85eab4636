/*
 * Writes a case as one self-contained HTML page. CaseHtml maps clips and check results by path,
 * then emits each bookmark (with its JPEG embedded as a base64 data URI, or the reason there is
 * none), a clips table and an audit table. Every caption goes through CTexts, which looks it up in
 * the CASELOG section and HTML-escapes it; the case's own text goes through HtmlEscape or
 * NoteHtml. The page's Content-Security-Policy allows only inline styles and data: images.
 */
#include "app/case/case_html.h"

#include <map>

namespace {

// Text with &, <, >, " and ' escaped.
std::string HtmlEscape(const std::string& text)
{
    std::string out;
    for (char ch : text) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += ch;
        }
    }
    return out;
}

// RFC 4648 base64.
std::string Base64(const std::string& bytes)
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Reserves the exact output size; for example, 4 bytes give (6 / 3) * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Each full group of three bytes becomes four digits, and the loop stops when fewer than three
    // bytes are left.
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += kDigits[v & 63];
    }
    // One or two bytes remain. Two bytes give three digits and one '=', and one byte gives two
    // digits and '=='; for example, "M" gives "TQ==".
    if (i < bytes.size()) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Notes keep their line breaks.
std::string NoteHtml(const std::string& note)
{
    std::string out;
    // Escaping first leaves CR and LF untouched. CR is then dropped, so both CRLF and LF give a
    // single <br>.
    for (char ch : HtmlEscape(note)) {
        if (ch == '\n')
            out += "<br>";
        else if (ch != '\r')
            out += ch;
    }
    return out;
}

std::string Row(std::initializer_list<std::string> cells, const char* tag = "td")
{
    std::string out = "<tr>";
    // Cells are inserted as given, so callers escape them first.
    for (const std::string& c : cells)
        out += std::string("<") + tag + ">" + c + "</" + tag + ">";
    return out + "</tr>\n";
}

// The page's texts in the case's language.
class CTexts {
public:
    explicit CTexts(const TextLookup& lookup) : m_lookup(lookup) {}
    std::string operator()(const char* key, const char* def) const
    {
        return HtmlEscape(LookupText(m_lookup, "CASELOG", key, def));
    }
    // Any state not named above falls through to the UNREADABLE text.
    std::string State(CLIP_HASH_STATE s) const
    {
        switch (s) {
        case CLIP_HASH_STATE::SAME: return (*this)("SAME", "unchanged (SHA-256 matches)");
        case CLIP_HASH_STATE::CHANGED: return (*this)("CHANGED", "CHANGED since it was added (SHA-256 differs)");
        case CLIP_HASH_STATE::MISSING: return (*this)("MISSING", "MISSING");
        case CLIP_HASH_STATE::UNREADABLE: break;
        }
        return (*this)("UNREADABLE", "UNREADABLE");
    }

private:
    // This is a reference, so the lookup must outlive the CTexts.
    const TextLookup& m_lookup;
};

// The first token ("%1", "%2") in pattern replaced by value.
std::string Filled(std::string pattern, const char* token, const std::string& value)
{
    // Only the first occurrence is replaced, and exactly two characters are cut to match "%1" and
    // "%2". A pattern without the token comes back unchanged.
    const size_t at = pattern.find(token);
    if (at != std::string::npos)
        pattern.replace(at, 2, value);
    return pattern;
}

const char* kStyle =
    "body{font-family:sans-serif;margin:2em;color:#000;background:#fff}"
    "table{border-collapse:collapse;margin:1em 0}td,th{border:1px solid #888;padding:.2em .5em;text-align:left;"
    "vertical-align:top}.mark{border:1px solid #888;margin:1em 0;padding:.5em;page-break-inside:avoid}"
    "img{max-width:100%}.hash{font-family:monospace;word-break:break-all}.bad{color:#b00;font-weight:bold}";

}  // namespace

std::string CaseHtml(const CASE_FILE& c, const std::vector<CASE_HTML_FRAME>& frames,
                     const std::vector<CASE_CLIP_CHECK>& checks, const TextLookup& lookup)
{
    const CTexts T(lookup);
    std::map<std::string, const CASE_CLIP*> clips;
    std::map<std::string, CLIP_HASH_STATE> states;
    for (const CASE_CLIP& clip : c.clips)
        clips[clip.path] = &clip;
    for (const CASE_CLIP_CHECK& k : checks)
        states[k.path] = k.state;
    const std::string timeLabel = c.settings.dateOrder == "mdy" ? T("TIMEMDY", "Time (mm/dd/yyyy, local)")
                                                                : T("TIMEDMY", "Time (dd/mm/yyyy, local)");
    // An empty case name falls back to the translated default title, which is used in both <title>
    // and <h1>.
    const std::string title = c.name.empty() ? T("TITLE", "Viewing log") : HtmlEscape(c.name);
    const std::string notChecked = T("NOTCHECKED", "not checked");

    std::string h = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
                    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data:; "
                    "style-src 'unsafe-inline'\">\n<title>" +
                    title + "</title>\n<style>" + kStyle + "</style></head>\n<body>\n<h1>" + title + "</h1>\n";

    h += "<h2>" + T("BOOKMARKS", "Bookmarks") + "</h2>\n";
    for (size_t i = 0; i < c.bookmarks.size(); ++i) {
        const CASE_BOOKMARK& b = c.bookmarks[i];
        // A bookmark without a frame entry (when frames is shorter than bookmarks) is shown with
        // no picture and an empty reason.
        const CASE_HTML_FRAME none;
        const CASE_HTML_FRAME& f = i < frames.size() ? frames[i] : none;
        const auto state = states.find(b.clipPath);
        // Only a SAME result counts as unchanged. A clip with no check result is shown as not
        // checked, in the bad style.
        const bool same = state != states.end() && state->second == CLIP_HASH_STATE::SAME;
        // A range fills the translated pattern twice; for example, frames 120 and 180 give "120 to
        // 180". A single frame is just its number.
        const std::string frameText =
            b.endFrame >= 0 ? Filled(Filled(T("RANGE", "%1 to %2"), "%1", std::to_string(b.frame)), "%2",
                                     std::to_string(b.endFrame))
                            : std::to_string(b.frame);
        h += "<div class=\"mark\">\n";
        if (!f.jpeg.empty())
            h += "<img alt=\"" + Filled(T("ALTFRAME", "frame %1 as decoded"), "%1", frameText) + "\" src=\"data:image/jpeg;base64," + Base64(f.jpeg) +
                 "\">\n";
        else
            h += "<p class=\"bad\">" + T("NOFRAME", "No frame shown:") + " " + HtmlEscape(f.whyNoFrame) + "</p>\n";
        h += "<table>\n";
        h += Row({T("FRAME", "Frame"), HtmlEscape(frameText)});
        h += Row({timeLabel, HtmlEscape(f.timeText)});
        h += Row({T("CAMERA", "Camera"), HtmlEscape(f.cameraText)});
        h += Row({T("CLIP", "Clip"), HtmlEscape(b.clipPath)});
        const auto clip = clips.find(b.clipPath);
        // The hash comes from the case's clip list by path and is empty when the bookmark's clip
        // is not in it.
        h += Row({T("CLIPSHA", "Clip SHA-256"), "<span class=\"hash\">" + (clip != clips.end() ? clip->second->sha256 : "") + "</span>"});
        h += Row({T("INTEGRITY", "Integrity"), std::string(same ? "" : "<span class=\"bad\">") +
                                   (state != states.end() ? T.State(state->second) : notChecked) +
                                   (same ? "" : "</span>")});
        h += Row({T("LABEL", "Label"), HtmlEscape(b.label)});
        h += Row({T("NOTE", "Note"), NoteHtml(b.note)});
        h += Row({T("CREATED", "Bookmarked (UTC)"), HtmlEscape(b.createdUtc)});
        h += "</table>\n</div>\n";
    }

    // Each clip row shows the hash recorded when the clip was added, beside its current check
    // result.
    h += "<h2>" + T("CLIPS", "Clips") + "</h2>\n<table>\n" +
         Row({T("CLIP", "Clip"), T("SHAADDED", "SHA-256 when added"), T("NOW", "Now")}, "th");
    for (const CASE_CLIP& clip : c.clips) {
        const auto state = states.find(clip.path);
        h += Row({HtmlEscape(clip.path), "<span class=\"hash\">" + clip.sha256 + "</span>",
                  state != states.end() ? T.State(state->second) : notChecked});
    }
    h += "</table>\n";

    h += "<h2>" + T("AUDIT", "Audit log") + "</h2>\n<table>\n" +
         Row({T("TIMEUTC", "Time (UTC)"), T("LOGIN", "Login"), T("VERSION", "Version"), T("ACTION", "Action"),
              T("CLIP", "Clip"), T("CLIPSHA", "Clip SHA-256"), T("OUTPUT", "Output"), T("OUTPUTSHA", "Output SHA-256")},
             "th");
    // Audit entries appear one row each, in their stored order.
    for (const CASE_AUDIT_ENTRY& a : c.audit)
        h += Row({HtmlEscape(a.timeUtc), HtmlEscape(a.login), HtmlEscape(a.programVersion), HtmlEscape(a.action),
                  HtmlEscape(a.clipPath), "<span class=\"hash\">" + a.clipSha256 + "</span>", HtmlEscape(a.outputPath),
                  "<span class=\"hash\">" + a.outputSha256 + "</span>"});
    h += "</table>\n</body></html>\n";
    return h;
}
