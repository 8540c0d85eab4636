// CGridModel: the views of "cameras side by side" on one common recording
// time t. Each view shows a camera and may carry an offset (its recorder's
// clock against the others): milliseconds added to t, or frames moved from
// the frame at t. Stepping moves the active view one frame and gives the
// common time at which it shows that frame. Not thread-safe: the grid
// player keeps it on its clock thread; the window keeps a copy.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/grid/grid_timeline.h"

struct GRID_OFFSET {
    int64_t value = 0;
    bool frames = false;  // value counts frames, else milliseconds
    bool operator==(const GRID_OFFSET&) const = default;
};

// "+40 ms", "-2 frames"; "" for no offset.
std::string GridOffsetText(const GRID_OFFSET& offset);

struct GRID_VIEW {
    int camera = -1;  // index into the cameras, -1 none
    GRID_OFFSET offset;
};

class CGridModel {
public:
    void SetCameras(std::vector<GRID_CAMERA> cameras);
    const std::vector<GRID_CAMERA>& Cameras() const { return m_cameras; }

    // Views 1..4; new views take the next cameras in turn.
    void SetViewCount(int views);
    int ViewCount() const { return int(m_views.size()); }
    const GRID_VIEW& View(int view) const { return m_views[size_t(view)]; }
    void SetCamera(int view, int camera);
    void SetOffset(int view, const GRID_OFFSET& offset);

    // What view shows at the common time t; nextMs is in common time.
    GRID_PICK Pick(int view, int64_t t) const;
    // The common time at which view shows the frame one on (dir > 0) or one
    // back from the frame it shows at t; without a recording at t, its next
    // recording or its last frame before t. t itself when it cannot move.
    int64_t Step(int view, int64_t t, int dir) const;
    // Moves view alone by one frame while the others hold at t: its offset
    // changes (in its own unit). False when it cannot move.
    bool StepAlone(int view, int64_t t, int dir);
    // The span of the cameras on view, in common time; false when none.
    bool Span(int64_t* startMs, int64_t* endMs) const;

private:
    const GRID_CAMERA* CameraOf(int view) const;

    std::vector<GRID_CAMERA> m_cameras;
    std::vector<GRID_VIEW> m_views;
};
