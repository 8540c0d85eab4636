// The export step's pacing arithmetic: speed bands from the audio drift,
// the caps while audio is queued, and the bounds of the final delay.
#pragma once

#include <cstdint>

// Speed factor for a drift (video head stamp minus audio playing stamp, ms);
// 0 means "no factor: the delay becomes 1 ms" (drift of 600 ms or more).
double SpeedFactorForDrift(int driftMs);

// The delay to the next frame before the step's own time is subtracted.
// stampDelayMs: StampDiffMs of the last two frames. With audio, the drift,
// the queued-buffer count and whether the pre-feed depth was doubled apply.
int PacedDelayMs(int stampDelayMs, bool withAudio, int driftMs, uint32_t queuedBuffers,
                 bool prefeedDoubled);

// The delay the clock is armed with: the step's own time subtracted, then
// 1 ms for anything at or below 0 or above 2000 ms.
int FinalDelayMs(int pacedDelayMs, double stepSeconds);

// A delay at a playback speed given in quarters of the clip's own pace
// (4 is the normal speed): the delay times 4 / quarters.
int SpeedScaledDelayMs(int delayMs, int speedQuarters);
