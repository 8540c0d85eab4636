// The verification report as one self-contained HTML page: inline style,
// thumbnails as data: URIs, no scripts and nothing fetched. All text is
// escaped.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

enum class FrameVerdict { Intact, Failed, Unchecked };

struct REPORT_FRAME {
    uint32_t frame = 0;        // frame number: the 0-based video frame index
    int64_t record = -1;       // record index in an export clip; -1 in AVI clips
    bool key = false;
    FrameVerdict verdict = FrameVerdict::Intact;
    std::string time;          // recording time as shown
    std::vector<uint8_t> jpeg; // failed frames: a thumbnail when it decodes
};

struct VERIFY_HTML_REPORT {
    std::string clipName;
    std::vector<std::pair<std::string, std::string>> facts;  // label, value
    std::string sha256;
    std::string md5;
    std::vector<REPORT_FRAME> frames;  // every video frame in clip order
    std::string toolVersion;
    std::string checkedAt;  // when the check ran
    bool complete = true;   // read to the end
    std::string error;      // why not
    std::string cutTail;    // "the file ends inside a frame header (N bytes)", or ""
};

std::string HtmlEscape(const std::string& text);
std::string Base64(const std::vector<uint8_t>& data);

// The page: the verdict line first, the facts, the digests, the failed
// frames one by one with their pictures, then the intact and unchecked
// frames as runs of consecutive frames.
std::string BuildVerifyHtml(const VERIFY_HTML_REPORT& report);

// The one-line verdict the page opens with.
std::string VerdictLine(const VERIFY_HTML_REPORT& report);
