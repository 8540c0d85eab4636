// Pacing arithmetic of the export step.
#include "app/playback/pacing.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

double SpeedFactorForDrift(int d)
{
    if (d < -300)
        return 0.8;
    if (d < -100)
        return 0.9;
    if (d < 100)
        return 1.0;
    if (d < 300)
        return 1.1;
    if (d < 600)
        return 1.2;
    return 0.0;
}

int PacedDelayMs(int stampDelayMs, bool withAudio, int driftMs, uint32_t queuedBuffers,
                 bool prefeedDoubled)
{
    int delay = stampDelayMs;
    if (!withAudio)
        return delay;
    const double factor = SpeedFactorForDrift(driftMs);
    if (factor == 0.0)
        delay = 1;
    else
        delay = int(double(std::abs(int64_t(delay))) / factor);
    if (queuedBuffers > 0) {
        const int cap = prefeedDoubled ? 1200 : 800;
        if (delay > cap)
            delay = cap;
    }
    return delay;
}

int FinalDelayMs(int pacedDelayMs, double stepSeconds)
{
    const int64_t delay = int64_t(pacedDelayMs) - int64_t(stepSeconds * 1000.0);
    if (delay <= 0 || delay > 2000)
        return 1;
    return int(delay);
}

int SpeedScaledDelayMs(int delayMs, int speedQuarters)
{
    if (speedQuarters <= 0 || speedQuarters == 4)
        return delayMs;
    const int64_t scaled = int64_t(delayMs) * 4 / speedQuarters;
    return int(std::clamp<int64_t>(scaled, INT32_MIN, INT32_MAX));
}
