// StampDiffMs, ClassifyResolution and PalTopCrop.
#include "app/clipfiles/frame_header.h"

#include <cstdint>

int StampDiffMs(const TIME_STAMP& earlier, const TIME_STAMP& later, int timeMode,
                int frameIntervalMs)
{
    if (timeMode == TIME_MODE_TICKS) {
        if (earlier.low == 0 || later.low == 0)
            return 0;
        const int64_t ms = int64_t(int32_t(later.low - earlier.low)) * frameIntervalMs;
        return ms > INT32_MAX ? INT32_MAX : ms < INT32_MIN ? INT32_MIN : int(ms);
    }
    if ((earlier.low == 0 && earlier.high == 0) || (later.low == 0 && later.high == 0))
        return 0;
    const int32_t seconds = int32_t(later.high - earlier.high);
    if (seconds > 10 || seconds < -10)
        return 0;
    const int64_t micros = int64_t(later.low) - int64_t(earlier.low);
    return int(seconds * 1000 + micros / 1000);
}

uint32_t ClassifyResolution(uint32_t width, uint32_t height)
{
    struct Size {
        uint32_t w, h, code;
    };
    static const Size kSizes[] = {
        {704, 576, 0x12},     {704, 480, 0x11},     {704, 288, 0x0A},     {704, 240, 0x09},
        {352, 288, 0x06},     {352, 240, 0x05},     {640, 576, 0x42},     {640, 480, 0x41},
        {640, 288, 0x22},     {640, 240, 0x21},     {320, 288, 0x06},     {320, 240, 0x05},
        {720, 576, 0x202},    {720, 480, 0x201},    {720, 288, 0x102},    {720, 240, 0x101},
        {360, 288, 0x82},     {360, 240, 0x81},     {800, 600, 0x401},    {800, 608, 0x401},
        {1024, 768, 0x801},   {1280, 720, 0x1001},  {1280, 1024, 0x2001}, {1600, 1200, 0x4001},
        {1920, 1072, 0x8001}, {1920, 1080, 0x8001}, {2040, 1536, 0x10001}, {2048, 1536, 0x10001},
    };
    for (const Size& s : kSizes) {
        if (s.w == width && s.h == height)
            return s.code;
    }
    if (width >= 1 && width <= 2048 && height >= 1 && height <= 1536)
        return 0x20001;
    return 0;
}

int PalTopCrop(uint32_t width, uint32_t height)
{
    const uint32_t code = ClassifyResolution(width, height);
    if ((code & RESOLUTION_PAL) && (code & 0x10))
        return 3;
    return (code & RESOLUTION_PAL) ? 2 : 0;
}
