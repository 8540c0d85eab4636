// The grid's views on the common time: picks, offsets and steps.
#include "app/grid/grid_model.h"

#include <algorithm>
#include <utility>

namespace {

// An offset is either in milliseconds or in frames. Each helper returns 0 for the other kind, so
// callers can apply both.
int64_t OffsetMs(const GRID_VIEW& v) { return v.offset.frames ? 0 : v.offset.value; }
int64_t OffsetFrames(const GRID_VIEW& v) { return v.offset.frames ? v.offset.value : 0; }

}  // namespace

std::string GridOffsetText(const GRID_OFFSET& offset)
{
    // A zero offset shows as empty text. Otherwise {frames, -1} gives "-1 frame" and {ms, 250}
    // gives "+250 ms".
    if (offset.value == 0)
        return std::string();
    const std::string number = (offset.value > 0 ? "+" : "") + std::to_string(offset.value);
    if (!offset.frames)
        return number + " ms";
    return number + (offset.value == 1 || offset.value == -1 ? " frame" : " frames");
}

void CGridModel::SetCameras(std::vector<GRID_CAMERA> cameras)
{
    m_cameras = std::move(cameras);
    // The view count is kept, but every view is rebuilt, so cameras are reassigned and offsets are
    // cleared. At least one view always remains.
    const int views = ViewCount();
    m_views.clear();
    SetViewCount(std::max(views, 1));
}

void CGridModel::SetViewCount(int views)
{
    // New views take cameras in turn: with 3 cameras, 4 views get 0, 1, 2, 0. With no cameras a
    // new view keeps the default camera.
    views = std::clamp(views, 1, 4);
    while (int(m_views.size()) > views)
        m_views.pop_back();
    while (int(m_views.size()) < views) {
        GRID_VIEW v;
        if (!m_cameras.empty())
            v.camera = int(m_views.size() % m_cameras.size());
        m_views.push_back(v);
    }
}

void CGridModel::SetCamera(int view, int camera)
{
    if (view < 0 || view >= ViewCount())
        return;
    // A camera out of range leaves the view with none. The offset is cleared because it belonged
    // to the old camera.
    m_views[size_t(view)].camera = camera >= 0 && camera < int(m_cameras.size()) ? camera : -1;
    m_views[size_t(view)].offset = {};
}

void CGridModel::SetOffset(int view, const GRID_OFFSET& offset)
{
    if (view >= 0 && view < ViewCount())
        m_views[size_t(view)].offset = offset;
}

const GRID_CAMERA* CGridModel::CameraOf(int view) const
{
    if (view < 0 || view >= ViewCount())
        return nullptr;
    const int c = m_views[size_t(view)].camera;
    return c >= 0 && c < int(m_cameras.size()) ? &m_cameras[size_t(c)] : nullptr;
}

GRID_PICK CGridModel::Pick(int view, int64_t t) const
{
    const GRID_CAMERA* camera = CameraOf(view);
    if (!camera)
        return {};
    const GRID_VIEW& v = m_views[size_t(view)];
    // The ms offset moves the lookup time: with +500 and t = 10000 the pick is made at 10500, and
    // a nextMs of 12500 is moved back to common time as 12000. The frame offset is applied after
    // the lookup, and frameMs is taken again at the moved position.
    GRID_PICK pick = PickAt(*camera, t + OffsetMs(v));
    if (pick.nextMs >= 0)
        pick.nextMs -= OffsetMs(v);
    if (pick.recording && OffsetFrames(v) != 0) {
        MoveFrames(*camera, &pick.pos, OffsetFrames(v));
        pick.frameMs = TimeOf(*camera, pick.pos);
    }
    return pick;
}

// Returns the common time of the neighbouring frame. Returning t unchanged means there is nowhere
// to go.
int64_t CGridModel::Step(int view, int64_t t, int dir) const
{
    const GRID_CAMERA* camera = CameraOf(view);
    if (!camera || dir == 0)
        return t;
    const GRID_VIEW& v = m_views[size_t(view)];
    const GRID_PICK pick = Pick(view, t);
    GRID_POS to;
    if (pick.recording) {
        to = pick.pos;
        if (MoveFrames(*camera, &to, dir > 0 ? 1 : -1) == 0)
            return t;
    } else if (dir > 0) {
        // Stepping forward in a gap jumps to the next recording, or stays put when there is none.
        return pick.nextMs >= 0 ? pick.nextMs : t;
    } else {
        // Stepping back in a gap goes to the last frame before the shown time.
        to = LastBefore(*camera, t + OffsetMs(v));
        if (!to.Valid())
            return t;
    }
    // The frame at common time is `to` moved back by the frame offset.
    GRID_POS base = to;
    if (OffsetFrames(v) != 0)
        MoveFrames(*camera, &base, -OffsetFrames(v));
    return TimeOf(*camera, base) - OffsetMs(v);
}

// Only this view's offset changes, so the common time stays and the view alone moves by one frame.
// A frame offset changes by ±1, provided a neighbouring frame exists.
bool CGridModel::StepAlone(int view, int64_t t, int dir)
{
    const GRID_CAMERA* camera = CameraOf(view);
    if (!camera || dir == 0)
        return false;
    GRID_VIEW& v = m_views[size_t(view)];
    if (v.offset.frames) {
        const GRID_PICK pick = Pick(view, t);
        GRID_POS to = pick.pos;
        if (!pick.recording || MoveFrames(*camera, &to, dir > 0 ? 1 : -1) == 0)
            return false;
        v.offset.value += dir > 0 ? 1 : -1;
        return true;
    }
    const int64_t shown = t + OffsetMs(v);
    const GRID_PICK pick = PickAt(*camera, shown);
    GRID_POS to = pick.recording ? pick.pos : LastBefore(*camera, shown);
    if (pick.recording) {
        if (MoveFrames(*camera, &to, dir > 0 ? 1 : -1) == 0)
            return false;
    } else if (dir > 0) {
        if (pick.nextMs < 0)
            return false;
        // The offset is set so that t maps onto the target time: t = 10000 with the next recording
        // at 12000 gives +2000 ms.
        v.offset.value = pick.nextMs - t;
        return true;
    } else if (!to.Valid()) {
        return false;
    }
    // The same rule applies to a neighbouring frame: t = 10000 with the next frame at 10040 gives
    // +40 ms.
    v.offset.value = TimeOf(*camera, to) - t;
    return true;
}

// Gives the union of the views' camera spans in common time, each shifted back by its ms offset.
// Returns false, with the outputs untouched, when no view has a camera with a span.
bool CGridModel::Span(int64_t* startMs, int64_t* endMs) const
{
    bool any = false;
    for (int view = 0; view < ViewCount(); ++view) {
        const GRID_CAMERA* camera = CameraOf(view);
        int64_t s = 0, e = 0;
        if (!camera || !CameraSpan(*camera, &s, &e))
            continue;
        const int64_t off = OffsetMs(m_views[size_t(view)]);
        *startMs = any ? std::min(*startMs, s - off) : s - off;
        *endMs = any ? std::max(*endMs, e - off) : e - off;
        any = true;
    }
    return any;
}
