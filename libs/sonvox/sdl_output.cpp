// SDL audio start-up and the fall-back to the dummy driver for sonvox.
#include "libs/sonvox/sdl_output.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

std::mutex g_lock;  // guards SDL's audio start-up, opens and closes
bool g_started = false;
bool g_onDummy = false;
int g_openCount = 0;

bool DriverChosen()
{
    const char* name = std::getenv("SDL_AUDIODRIVER");
    return name != nullptr && name[0] != '\0';
}

// Called with g_lock held and no device open.
bool MoveToDummy(const char* why)
{
    std::fprintf(stderr, "sonvox: no audio output (%s); playing silently on the dummy driver\n", why);
    if (g_started)
        SDL_AudioQuit();
    g_started = SDL_AudioInit("dummy") == 0;
    g_onDummy = true;
    return g_started;
}

}  // namespace

SDL_AudioDeviceID SonvoxOpenOutput(const SDL_AudioSpec& want, SDL_AudioSpec* have)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_started) {
        g_started = SDL_AudioInit(nullptr) == 0;
        if (!g_started && (DriverChosen() || g_onDummy || !MoveToDummy(SDL_GetError())))
            return 0;
    }
    SDL_AudioSpec wanted = want;
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, have, 0);
    if (device == 0 && !DriverChosen() && !g_onDummy && g_openCount == 0) {
        if (MoveToDummy(SDL_GetError())) {
            wanted = want;
            device = SDL_OpenAudioDevice(nullptr, 0, &wanted, have, 0);
        }
    }
    if (device != 0)
        ++g_openCount;
    return device;
}

void SonvoxCloseOutput(SDL_AudioDeviceID device)
{
    if (device == 0)
        return;
    std::lock_guard<std::mutex> guard(g_lock);
    SDL_CloseAudioDevice(device);
    --g_openCount;
}
