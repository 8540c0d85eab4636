// CActivityModel: how much of the picture changed against the recent past.
// Fed the reduced luma of each decoded frame in frame order; keeps a
// background that adapts slowly, so noise and lighting drift do not count.
// Integer arithmetic only: the same frames give the same scores anywhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/activity/luma_reduce.h"

// A region of the picture in pixels; empty (width 0) is the whole picture.
struct ACTIVITY_ROI {
    int x = 0, y = 0, width = 0, height = 0;
    bool Empty() const { return width <= 0 || height <= 0; }
};

struct ACTIVITY_PARAMS {
    ACTIVITY_ROI roi;
    int cellThreshold = 14;  // luma levels a cell must differ from its background by
    int adaptShift = 4;      // the background moves 1/2^adaptShift of the way a frame
    int absorbFrames = 100;  // a changed cell that stays still this long becomes background
};

// Scores: hundredths of a percent of the region's cells changed (0..10000).
inline constexpr uint16_t kActivityScoreMax = 10000;
// A frame without a picture has no score.
inline constexpr uint16_t kNoActivityScore = 0xFFFF;

// The parameters as one line, for cache keys ("roi=... cell=..."); the
// model's version is part of it.
std::string ActivityParamsText(const ACTIVITY_PARAMS& params);

class CActivityModel {
public:
    explicit CActivityModel(const ACTIVITY_PARAMS& params) : m_params(params) {}

    // The score of the next decoded frame. The first frame, and a frame of
    // another size than the one before, starts the background afresh and
    // scores 0.
    uint16_t Feed(const REDUCED_LUMA& frame);

private:
    void Start(const REDUCED_LUMA& frame);
    // The median of the cells' differences from the background, in levels.
    int GlobalShift(const REDUCED_LUMA& frame);

    ACTIVITY_PARAMS m_params;
    int m_width = 0, m_height = 0, m_cellWidth = 0, m_cellHeight = 0;
    // Per cell, all 16-bit so that the loop vectorises eight cells wide.
    std::vector<int16_t> m_background;  // levels * 64
    std::vector<int16_t> m_previous;
    std::vector<int16_t> m_still;       // frames a changed cell has stayed still
    std::vector<int16_t> m_inRoi;       // 1 inside the region
    int m_roiCells = 0;
    std::vector<uint32_t> m_histogram;
};
