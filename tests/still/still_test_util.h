// Helpers of the still-export tests: test pictures made at run time and a
// libjpeg-turbo decode of our files back to planes.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "app/still/jpeg_encoder.h"

// A planar 4:2:0 picture with its own storage (chroma w/2 x h/2).
struct TestPlanes {
    int w = 0, h = 0;
    std::vector<uint8_t> y, cb, cr;
    JPEG_SOURCE Source() const
    {
        JPEG_SOURCE s;
        s.width = static_cast<uint32_t>(w);
        s.height = static_cast<uint32_t>(h);
        s.y = y.data();
        s.cb = cb.data();
        s.cr = cr.data();
        s.strideY = static_cast<uint32_t>(w);
        s.strideCb = s.strideCr = static_cast<uint32_t>(w / 2);
        return s;
    }
};

// Smooth gradients with a little noise, like a camera picture; noise = 0
// gives pure gradients, a large value near-random content.
TestPlanes MakeTestPicture(int w, int h, uint32_t seed, int noise = 6);

// Decodes with libjpeg-turbo into planes of the decoder's own size. Returns
// false when libjpeg-turbo rejects the file.
bool DecodeWithTurbo(const uint8_t* jpeg, size_t size, TestPlanes* out, int* subsamp = nullptr);

// PSNR of the first w x h samples of two planes (strides sa, sb).
double PlanePsnr(const uint8_t* a, int sa, const uint8_t* b, int sb, int w, int h);
