// One frame's update of the activity model's cells, as a kernel: each
// cell's difference from its background against the threshold, the
// background's step, and the count of frames a changed cell stayed still.
// All in 16 bits; the SIMD kernel gives the scalar one's results exactly.
#pragma once

#include <cstddef>
#include <cstdint>

// The frame's constants, in background units (levels * 64) where so named.
struct CELL_UPDATE {
    int16_t shift = 0;       // the picture's lighting move (units)
    int16_t threshold = 0;   // units
    int16_t stillLimit = 0;  // levels between frames that count as still
    int16_t absorb = 1;      // frames still before a changed cell is background
    int16_t follow = 0;      // changed cells' step with the lighting (units)
    int adapt = 0;           // the background's step is its difference >> adapt
};

inline constexpr int kCellFraction = 6;  // the background's fractional bits
inline constexpr int kMaxStill = 30000;

// Updates cells [0, n): background, previous (the last frame's levels) and
// stillFor; returns how many cells with inRoi set changed.
using CellUpdateKernel = int (*)(const CELL_UPDATE& u, const uint8_t* cells, int16_t* background, int16_t* previous,
                                 int16_t* stillFor, const int16_t* inRoi, size_t n);
int UpdateCells_C(const CELL_UPDATE& u, const uint8_t* cells, int16_t* background, int16_t* previous,
                  int16_t* stillFor, const int16_t* inRoi, size_t n);
#if defined(__x86_64__) || defined(__i386__)
int UpdateCells_SSE2(const CELL_UPDATE& u, const uint8_t* cells, int16_t* background, int16_t* previous,
                     int16_t* stillFor, const int16_t* inRoi, size_t n);
#endif
// The kernel in use (the scalar one under QUORVEX_CPU=none), chosen once.
CellUpdateKernel ActiveCellUpdate();
