// A scene whose activity is known: a still textured background with pixel
// noise and a slow lighting change, and objects that are on view from a
// given frame to a given frame at given places. Tests of the activity scan
// draw clips from it and know the truth.
#pragma once

#include <string>
#include <vector>

#include "tools/clipwriter/test_pattern.h"

// A textured box on view from frame `first` to frame `last` (inclusive),
// at (x, y) in frame `first` and moving (dx, dy) pixels a frame.
struct SCENE_OBJECT {
    int first = 0, last = 0;
    int x = 0, y = 0, width = 32, height = 32;
    int dx = 0, dy = 0;
};

struct ACTIVITY_SCENE {
    int noise = 3;          // each pixel's luma varies by up to this much, frame by frame
    int light = 12;         // the lighting swings by up to this many luma levels ...
    int lightPeriod = 400;  // ... over this many frames (a slow sine)
    bool interlaced = false;  // objects drawn per field, the bottom field half a frame later
    std::vector<SCENE_OBJECT> objects;
};

// Frame n of the scene. Width and height even.
void DrawScenePicture(const ACTIVITY_SCENE& scene, PlanarPicture& pic, int width, int height, int n);

// The scene as a picture source for the encoders.
PictureSource ScenePictureSource(const ACTIVITY_SCENE& scene);

// "FIRST-LAST@X,Y,WxH" with an optional ":DX,DY" motion; false when text is
// not one (or last < first, or the size is not positive).
bool ParseSceneObject(const std::string& text, SCENE_OBJECT* object);
