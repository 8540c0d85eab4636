// The viewing log as one HTML page: the case's name, each bookmark with
// its frame as decoded (a JPEG inside the page), then the clips and the
// audit log. No script, nothing loaded from outside the page; all text
// is escaped.
#pragma once

#include <string>
#include <vector>

#include "app/case/case_clips.h"
#include "app/case/case_file.h"
#include "app/still/text_lookup.h"

// What the page shows of one bookmark beside the case's own record.
struct CASE_HTML_FRAME {
    std::string jpeg;        // the frame as decoded, or empty
    std::string whyNoFrame;  // when jpeg is empty
    std::string timeText;    // as the information panel shows it there
    std::string cameraText;
};

// frames: one per bookmark in the case's order; checks: one per clip.
// lookup gives the page's texts (section [CASELOG] of the case's language);
// English without one.
std::string CaseHtml(const CASE_FILE& c, const std::vector<CASE_HTML_FRAME>& frames,
                     const std::vector<CASE_CLIP_CHECK>& checks, const TextLookup& lookup = {});
