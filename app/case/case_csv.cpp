/*
 * Renders a case's bookmarks as CSV: BookmarksCsv writes a header and one CRLF-ended row per
 * bookmark, quoting free text through CsvField and taking each row's clip hash from the case's
 * clips by path.
 */
#include "app/case/case_csv.h"

#include <map>

std::string CsvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (char ch : text) {
        if (ch == '"')
            out += '"';
        out += ch;
    }
    return out + "\"";
}

std::string BookmarksCsv(const CASE_FILE& c)
{
    std::map<std::string, std::string> sha;
    // A later clip with the same path wins, and a bookmark on a path with no clip gets an empty
    // hash cell.
    for (const CASE_CLIP& clip : c.clips)
        sha[clip.path] = clip.sha256;
    std::string out = "id,clip,clip_sha256,frame,end_frame,label,note,created_utc\r\n";
    for (const CASE_BOOKMARK& b : c.bookmarks) {
        out += std::to_string(b.id) + "," + CsvField(b.clipPath) + "," + sha[b.clipPath] + "," +
               std::to_string(b.frame) + "," + (b.endFrame < 0 ? std::string() : std::to_string(b.endFrame)) + "," +
               CsvField(b.label) + "," + CsvField(b.note) + "," + b.createdUtc + "\r\n";
    }
    return out;
}
