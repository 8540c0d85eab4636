// Motion JPEG frames for test clips: the test pattern through libavcodec's
// "mjpeg" encoder, 4:2:0 or 4:2:2, every frame a complete JPEG (key frame).
#pragma once

#include <string>
#include <vector>

#include "tools/clipwriter/h264_encoder.h"
#include "tools/clipwriter/test_pattern.h"

// sampling: 420 or 422. Appends `frames` pictures of the pattern.
bool EncodeMjpegFrames(int width, int height, int fps, int frames, int sampling,
                       std::vector<EncodedFrame>& out, std::string* error, const PictureSource& source = {});
