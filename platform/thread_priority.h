// Background work that must not slow the foreground: the calling thread is
// put in the idle scheduling class, at the lowest nice level and the idle
// I/O class, where the system allows each.
#pragma once

// Best effort; returns whether the idle scheduling class was taken.
bool LowerThisThreadPriority();
