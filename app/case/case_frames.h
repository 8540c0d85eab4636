// The frames of a case's bookmarks as decoded, for its HTML page: each
// picked as the snapshot command picks it, with the information panel's
// time and camera there, and encoded as the snapshot JPEG.
#pragma once

#include <string>
#include <vector>

#include "app/case/case_html.h"
#include "app/still/text_lookup.h"

// One entry per bookmark. A clip whose SHA-256 no longer matches gives no
// frame: what it shows now is not what was bookmarked.
// lookup gives the information panel its texts (the case's language).
std::vector<CASE_HTML_FRAME> CaseFrames(const CASE_FILE& c, const std::vector<CASE_CLIP_CHECK>& checks,
                                       const TextLookup& lookup);
