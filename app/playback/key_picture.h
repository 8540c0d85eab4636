// Whether a coded picture, as DecodeVideoFrame takes it, starts a group:
// the same tests the export step applies before decoding starts (an IDR
// slice or parameter sets for H.264, an intra VOP for MPEG-4, frame type 0
// for multi-stream MPEG-4, every Motion JPEG picture). Stateless.
#pragma once

#include <cstddef>
#include <cstdint>

bool IsKeyPicture(int codec, const uint8_t* data, size_t length);
