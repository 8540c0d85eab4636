// What the Log panel shows of a bookmark beyond the case's record (its
// thumbnail, time and camera), from the frame on screen when it is made, or
// from the frame decoded again when a case is opened; and that decode with
// the clips' check, run on a worker thread.
#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "app/case/case_clips.h"
#include "app/case/case_html.h"
#include "app/still/still_input.h"

struct BOOKMARK_DETAILS {
    QImage thumbnail;
    QString time, camera;
};

// The clips re-hashed and each bookmark's frame decoded (as the viewing
// log's page shows it), with the texts of languageFile. Any thread.
struct CASE_SCAN {
    std::vector<CASE_CLIP_CHECK> checks;
    std::vector<CASE_HTML_FRAME> frames;  // one per bookmark
};
CASE_SCAN ScanCase(const CASE_FILE& c, const std::string& casePath, const std::string& languageFile);

// The lookup into a language file, safe on any thread.
TextLookup FileLookup(const std::string& languageFile);

BOOKMARK_DETAILS StillDetails(const STILL_INPUT& input);
BOOKMARK_DETAILS FrameDetails(const CASE_HTML_FRAME& frame);

// A clip's state in the Log panel; text(key, def) of section [CASELOG].
QString StateText(CLIP_HASH_STATE state, const std::function<QString(const char*, const char*)>& text);
