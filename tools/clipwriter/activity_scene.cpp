// The known-activity scene: background, noise, lighting and objects, all
// drawn from integer hashes so that every machine draws the same frames.
#include "tools/clipwriter/activity_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

uint32_t Hash(uint32_t a, uint32_t b, uint32_t c)
{
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

uint8_t Clamp(int v) { return uint8_t(std::clamp(v, 0, 255)); }

// The still background: soft gradients and a few blocks of texture.
int BackgroundLuma(int x, int y, int width, int height)
{
    int v = 60 + 80 * x / std::max(1, width) + 40 * y / std::max(1, height);
    if (((x / 48) + (y / 40)) % 3 == 0)
        v += 25;
    v += int(Hash(uint32_t(x / 4), uint32_t(y / 4), 7) % 13) - 6;
    return v;
}

// The object's texture: a dark checker, far from the background's levels.
int ObjectLuma(int ox, int oy) { return ((ox / 6 + oy / 6) & 1) ? 20 : 220; }

}  // namespace

void DrawScenePicture(const ACTIVITY_SCENE& scene, PlanarPicture& pic, int width, int height, int n)
{
    pic.width = width;
    pic.height = height;
    pic.data.assign(size_t(width) * height * 3 / 2, 128);
    const double phase = 2.0 * M_PI * n / std::max(1, scene.lightPeriod);
    const int light = int(std::lround(scene.light * std::sin(phase)));
    const int noise = std::max(0, scene.noise);
    uint8_t* Y = pic.Y();
    for (int y = 0; y < height; ++y) {
        // The bottom field of an interlaced frame is seen half a frame later.
        const bool late = scene.interlaced && (y & 1);
        for (int x = 0; x < width; ++x) {
            int v = BackgroundLuma(x, y, width, height);
            for (const SCENE_OBJECT& o : scene.objects) {
                if (n < o.first || n > o.last)
                    continue;
                const int t2 = 2 * (n - o.first) + (late ? 1 : 0);  // half frames on view
                const int ox = x - (o.x + o.dx * t2 / 2), oy = y - (o.y + o.dy * t2 / 2);
                if (ox >= 0 && oy >= 0 && ox < o.width && oy < o.height)
                    v = ObjectLuma(ox, oy);
            }
            if (noise)
                v += int(Hash(uint32_t(x), uint32_t(y), uint32_t(n) + 1000) % uint32_t(2 * noise + 1)) - noise;
            Y[size_t(y) * width + x] = Clamp(v + light);
        }
    }
}

PictureSource ScenePictureSource(const ACTIVITY_SCENE& scene)
{
    return [scene](PlanarPicture& pic, int width, int height, int n, int) {
        DrawScenePicture(scene, pic, width, height, n);
    };
}

bool ParseSceneObject(const std::string& text, SCENE_OBJECT* object)
{
    SCENE_OBJECT o;
    int used = 0;
    if (std::sscanf(text.c_str(), "%d-%d@%d,%d,%dx%d%n", &o.first, &o.last, &o.x, &o.y, &o.width, &o.height,
                    &used) != 6)
        return false;
    const char* rest = text.c_str() + used;
    if (*rest == ':') {
        int more = 0;
        if (std::sscanf(rest, ":%d,%d%n", &o.dx, &o.dy, &more) != 2)
            return false;
        rest += more;
    }
    if (*rest || o.first < 0 || o.last < o.first || o.width <= 0 || o.height <= 0)
        return false;
    *object = o;
    return true;
}
