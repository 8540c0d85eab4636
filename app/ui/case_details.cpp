// Bookmark details and the opened case's scan.
#include "app/ui/case_details.h"

#include <memory>

#include "app/case/case_frames.h"
#include "app/still/snapshot_picture.h"
#include "platform/ini_file.h"

namespace {

// Every thumbnail is scaled to this width in pixels and keeps its aspect ratio, so a 640x480 frame
// becomes 160x120.
constexpr int kThumbWidth = 160;

QString Trimmed(const std::string& s) { return QString::fromStdString(s).trimmed(); }

}  // namespace

TextLookup FileLookup(const std::string& languageFile)
{
    // The shared_ptr is captured by the returned lambda, so the reader outlives this call and
    // every copy of the lookup shares the one file object.
    auto ini = std::make_shared<CIniFile>();
    ini->SetPath(languageFile);
    return [ini](const std::string& section, const std::string& key, const std::string& def) {
        return ini->GetString(section, key, def);
    };
}

CASE_SCAN ScanCase(const CASE_FILE& c, const std::string& casePath, const std::string& languageFile)
{
    CASE_SCAN scan;
    // The clips are checked first because CaseFrames takes those checks as input when it decodes
    // each bookmark's frame.
    scan.checks = CheckCaseClips(c, casePath);
    scan.frames = CaseFrames(c, scan.checks, FileLookup(languageFile));
    return scan;
}

BOOKMARK_DETAILS StillDetails(const STILL_INPUT& input)
{
    BOOKMARK_DETAILS d;
    d.time = Trimmed(input.timeText);
    d.camera = Trimmed(input.cameraText);
    CSnapshotPicture picture;
    // A thumbnail is made only when a held frame exists and the picture is created and prepared.
    // Otherwise the details keep time and camera with a null image. The stride is width times 3
    // for BGR888, and scaledToWidth returns a new image, so the thumbnail no longer points into
    // the picture's buffer.
    if (input.held && picture.Create() && picture.Prepare(input.held, input.width, input.height, input.format))
        d.thumbnail = QImage(picture.Bgr(), picture.Width(), picture.Height(), picture.Width() * 3,
                             QImage::Format_BGR888)
                          .scaledToWidth(kThumbWidth, Qt::SmoothTransformation);
    return d;
}

BOOKMARK_DETAILS FrameDetails(const CASE_HTML_FRAME& frame)
{
    BOOKMARK_DETAILS d;
    d.time = Trimmed(frame.timeText);
    d.camera = Trimmed(frame.cameraText);
    // An empty or undecodable JPEG leaves the thumbnail null, as StillDetails does.
    if (!frame.jpeg.empty()) {
        QImage image;
        if (image.loadFromData(reinterpret_cast<const uchar*>(frame.jpeg.data()), int(frame.jpeg.size()), "JPEG"))
            d.thumbnail = image.scaledToWidth(kThumbWidth, Qt::SmoothTransformation);
    }
    return d;
}

QString StateText(CLIP_HASH_STATE state, const std::function<QString(const char*, const char*)>& text)
{
    switch (state) {
    case CLIP_HASH_STATE::SAME: return text("SAME", "unchanged (SHA-256 matches)");
    case CLIP_HASH_STATE::CHANGED: return text("CHANGED", "CHANGED since it was added (SHA-256 differs)");
    case CLIP_HASH_STATE::MISSING: return text("MISSING", "MISSING");
    // The break sends UNREADABLE, and any value outside the listed cases, to the one text below.
    case CLIP_HASH_STATE::UNREADABLE: break;
    }
    return text("UNREADABLE", "UNREADABLE");
}
