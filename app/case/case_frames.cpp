/*
 * Builds, for each bookmark of a case, the frame its HTML page shows. CaseFrames indexes the clip
 * checks by path and shares one snapshot picture across all bookmarks. A bookmark whose clip was
 * checked as SAME goes to PickOne, which picks the frame through an information panel set to the
 * case's date order, keeps the panel's trimmed time and camera texts, and encodes the picture as
 * JPEG. In every other case the entry gets a reason instead of a picture.
 */
#include "app/case/case_frames.h"

#include <map>

#include "app/case/frame_pick.h"
#include "app/info/panel_time.h"
#include "app/still/snapshot_picture.h"
#include "app/still/snapshot_save.h"

namespace {

// Strips spaces at both ends only; an empty or all-space string gives an empty one.
std::string Trimmed(const std::string& s)
{
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

void PickOne(const CASE_FILE& c, const std::string& clip, const CASE_BOOKMARK& b, const TextLookup& lookup,
             CSnapshotPicture& picture, CASE_HTML_FRAME& f)
{
    CClipInfoPanel panel(lookup);
    panel.SetDateFormat(c.settings.dateOrder == "mdy" ? DATE_ORDER_MDY : DATE_ORDER_DMY);
    PICKED_FRAME frame;
    std::string error;
    if (PickFrame(clip, b.frame, PictureFormat::Yuy2, panel, frame, error) != PickResult::Found) {
        f.whyNoFrame = error;
        return;
    }
    const PANEL_TEXTS texts = panel.Texts();
    f.timeText = Trimmed(texts.time);
    f.cameraText = Trimmed(texts.camera);
    // On a failed prepare or encode any partial JPEG is dropped, so the page shows the reason
    // rather than a broken image.
    if (!picture.Prepare(frame.picture.data(), frame.width, frame.height, frame.format) ||
        EncodeSnapshot(picture, &f.jpeg) != SnapshotResult::Saved) {
        f.jpeg.clear();
        f.whyNoFrame = "the frame could not be encoded";
    }
}

}  // namespace

std::vector<CASE_HTML_FRAME> CaseFrames(const CASE_FILE& c, const std::vector<CASE_CLIP_CHECK>& checks,
                                       const TextLookup& lookup)
{
    std::map<std::string, const CASE_CLIP_CHECK*> byPath;
    for (const CASE_CLIP_CHECK& k : checks)
        byPath[k.path] = &k;
    CSnapshotPicture picture;
    const bool haveBuffers = picture.Create();
    std::vector<CASE_HTML_FRAME> frames(c.bookmarks.size());
    for (size_t i = 0; i < c.bookmarks.size(); ++i) {
        const CASE_BOOKMARK& b = c.bookmarks[i];
        const auto k = byPath.find(b.clipPath);
        if (k == byPath.end() || k->second->state != CLIP_HASH_STATE::SAME)
            frames[i].whyNoFrame =
                LookupText(lookup, "CASELOG", "NOTSAME", "the clip is not the one the case was made with");
        else if (!haveBuffers)
            frames[i].whyNoFrame = "out of memory";
        else
            PickOne(c, k->second->resolved, b, lookup, picture, frames[i]);
    }
    return frames;
}
