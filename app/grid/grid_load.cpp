// Frame times of a set's clips for the grid.
#include "app/grid/grid_load.h"

#include "app/clipfiles/export_reader.h"
#include "app/clipfiles/record_index.h"
#include "app/set/set_ranges.h"

namespace {

// The reader's reports are dropped; only ErrorDetail is used on failure.
class CNoReport : public CClipReport {
public:
    void ReportInvalidFile(const std::string&) override {}
    void ClearClipTotal() override {}
    void SetClipFacts(int, int, const std::string&, const std::string&) override {}
};

// Every record is accepted and discarded, since the frame times come from the record index.
class CNoRecords : public CRecordSink {
public:
    bool PushVideo(int, int, const TIME_STAMP&, const FRAME_HEADER&, const uint8_t[16], uint16_t, uint32_t,
                   const uint8_t*) override
    {
        return true;
    }
    bool PushAudio(int, int, const TIME_STAMP&, const FRAME_HEADER&, const uint8_t*) override { return true; }
};

bool LoadExportSeconds(const std::string& path, std::vector<uint32_t>* seconds, std::string* error)
{
    CNoReport report;
    CNoRecords sink;
    CExportReader reader(&report, &sink);
    if (!reader.Open(path)) {
        *error = reader.ErrorDetail().empty() ? "not an export clip" : reader.ErrorDetail();
        return false;
    }
    CRecordIndex index;
    index.Build(path, reader.Layout());
    const uint64_t frames = index.VideoCount();
    seconds->reserve(size_t(frames));
    // Reading stops at the first frame whose index entry cannot be read, and the earlier times are
    // kept.
    for (uint64_t v = 0; v < frames; ++v) {
        uint64_t record = 0;
        RECORD_ENTRY e{};
        if (!index.VideoRecord(v, &record) || !index.Entry(record, &e))
            break;
        seconds->push_back(e.time);
    }
    if (seconds->empty()) {
        *error = "the clip holds no video frames";
        return false;
    }
    return true;
}

}  // namespace

bool LoadGridClip(const SET_CLIP& clip, GRID_CLIP* out, std::string* error)
{
    if (clip.avi) {
        // An AVI clip has its frame times spread evenly over its span, which needs both frames and
        // a start time.
        if (clip.frames <= 0 || !clip.haveTime) {
            *error = "the clip holds no timed video frames";
            return false;
        }
        *out = ClipFromSpan(clip.startMs, clip.durationMs, clip.frames);
    } else {
        std::vector<uint32_t> seconds;
        if (!LoadExportSeconds(clip.path, &seconds, error))
            return false;
        *out = ClipFromSeconds(seconds);
    }
    // Path and type are set after the times are built, whichever kind of clip it is.
    out->path = clip.path;
    out->avi = clip.avi;
    return true;
}

std::vector<GRID_CAMERA> LoadGridCameras(const std::vector<SET_CLIP>& clips)
{
    std::vector<GRID_CAMERA> cameras;
    for (const CAMERA_LANE& lane : BuildLanes(clips)) {
        GRID_CAMERA camera;
        camera.name = lane.name;
        for (size_t i : lane.clips) {
            GRID_CLIP c;
            std::string error;
            // A clip that fails to load is left out silently, and its error is discarded.
            if (!LoadGridClip(clips[i], &c, &error))
                continue;
            // Links the grid clip back to its position in the set's list.
            c.setIndex = long(i);
            camera.clips.push_back(std::move(c));
        }
        // A lane whose clips all fail to load gives no camera.
        if (!camera.clips.empty())
            cameras.push_back(std::move(camera));
    }
    return cameras;
}
