// Opening and closing SDL audio devices for sonvox. Starts SDL's audio on
// first use; when no device of the desktop's driver opens (and the driver
// was not chosen with SDL_AUDIODRIVER), says so once on stderr and moves to
// SDL's silent, real-time `dummy` driver so that playback still paces.
#pragma once

#include <SDL2/SDL.h>

// Returns the device id, 0 when none opened. `have` receives the format
// SDL plays with (SDL converts from `want` when they differ).
SDL_AudioDeviceID SonvoxOpenOutput(const SDL_AudioSpec& want, SDL_AudioSpec* have);
void SonvoxCloseOutput(SDL_AudioDeviceID device);
