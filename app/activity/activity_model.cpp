// The activity model. Each cell's difference from its background, less the
// median difference of all cells (the picture's lighting moving as a
// whole), counts as change when it passes the cell threshold. Background
// cells follow the frame slowly; changed cells keep their background (so
// an object that leaves leaves no ghost) and only follow the lighting,
// until they have stayed still long enough to be taken as background.
#include "app/activity/activity_model.h"

#include <algorithm>
#include <cstdlib>

#include "app/activity/cell_update.h"

namespace {

constexpr int kModelVersion = 2;
constexpr int kFraction = kCellFraction;
constexpr int kHistogramOffset = 255;  // differences -255..255

}  // namespace

std::string ActivityParamsText(const ACTIVITY_PARAMS& p)
{
    std::string roi = p.roi.Empty() ? "all"
                                    : std::to_string(p.roi.x) + "," + std::to_string(p.roi.y) + "," +
                                          std::to_string(p.roi.width) + "," + std::to_string(p.roi.height);
    return "model=" + std::to_string(kModelVersion) + " roi=" + roi + " cell=" + std::to_string(p.cellThreshold) +
           " adapt=" + std::to_string(p.adaptShift) + " absorb=" + std::to_string(p.absorbFrames);
}

void CActivityModel::Start(const REDUCED_LUMA& frame)
{
    m_width = frame.width, m_height = frame.height;
    m_cellWidth = frame.cellWidth, m_cellHeight = frame.cellHeight;
    const size_t n = frame.cells.size();
    m_background.resize(n);
    for (size_t i = 0; i < n; ++i)
        m_background[i] = int16_t(frame.cells[i] << kFraction);
    m_previous.assign(frame.cells.begin(), frame.cells.end());
    m_still.assign(n, 0);
    m_inRoi.assign(n, 0);
    m_roiCells = 0;
    // A cell is in the region when its centre is.
    const ACTIVITY_ROI& r = m_params.roi;
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            const int cx = x * m_cellWidth + m_cellWidth / 2, cy = y * m_cellHeight + m_cellHeight / 2;
            const bool in = r.Empty() || (cx >= r.x && cy >= r.y && cx < int64_t(r.x) + r.width &&
                                          cy < int64_t(r.y) + r.height);
            m_inRoi[size_t(y) * size_t(m_width) + size_t(x)] = in ? 1 : 0;
            m_roiCells += in ? 1 : 0;
        }
    }
}

int CActivityModel::GlobalShift(const REDUCED_LUMA& frame)
{
    // Four histograms, taken in turn: most cells fall in the same few bins,
    // and one histogram would wait on its own last store.
    constexpr size_t kBins = 2 * kHistogramOffset + 1;
    m_histogram.assign(4 * kBins, 0);
    uint32_t* h = m_histogram.data();
    const size_t n = frame.cells.size();
    const uint8_t* cells = frame.cells.data();
    const int16_t* background = m_background.data();
    // Every other cell is plenty for a median.
    for (size_t i = 0; i < n; i += 2) {
        const int d = int(cells[i]) - ((background[i] + (1 << (kFraction - 1))) >> kFraction);
        ++h[((i >> 1) & 3) * kBins + size_t(std::clamp(d, -kHistogramOffset, kHistogramOffset) + kHistogramOffset)];
    }
    const uint32_t half = uint32_t((n + 1) / 2 / 2);
    uint32_t seen = 0;
    for (size_t k = 0; k < kBins; ++k) {
        seen += h[k] + h[kBins + k] + h[2 * kBins + k] + h[3 * kBins + k];
        if (seen > half)
            return int(k) - kHistogramOffset;
    }
    return 0;
}

uint16_t CActivityModel::Feed(const REDUCED_LUMA& frame)
{
    if (frame.cells.empty())
        return 0;
    if (frame.width != m_width || frame.height != m_height || frame.cellWidth != m_cellWidth ||
        frame.cellHeight != m_cellHeight || m_background.size() != frame.cells.size()) {
        Start(frame);
        return 0;
    }
    CELL_UPDATE u;
    u.shift = int16_t(GlobalShift(frame) * (1 << kFraction));
    u.threshold = int16_t(std::clamp(m_params.cellThreshold, 1, 255) << kFraction);
    u.stillLimit = int16_t(std::max(1, m_params.cellThreshold / 2));
    u.adapt = std::clamp(m_params.adaptShift, 0, 12);
    u.absorb = int16_t(std::clamp(m_params.absorbFrames, 1, kMaxStill));
    // Background cells move by about shift >> adapt a frame as the lighting
    // changes; changed cells are moved the same way.
    u.follow = int16_t(u.shift >= 0 ? (u.shift >> u.adapt) : -((-u.shift) >> u.adapt));
    const int changed = ActiveCellUpdate()(u, frame.cells.data(), m_background.data(), m_previous.data(), m_still.data(),
                               m_inRoi.data(), frame.cells.size());
    if (m_roiCells == 0)
        return 0;
    return uint16_t((int64_t(changed) * kActivityScoreMax + m_roiCells / 2) / m_roiCells);
}
