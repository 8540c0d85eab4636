// Fuzz target for the BMP loader: any bytes are loaded or refused, never
// read past their end; an accepted image converts and cuts within bounds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/render/dib_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CDibImage image;
    if (image.LoadMemory(data, size))
        image.Clear();
    // Most inputs die at the signature: try each with it set, in a copy of
    // exactly size bytes so that a read past the end is caught.
    if (size < 2)
        return 0;
    std::vector<uint8_t> bmp(data, data + size);
    bmp[0] = 'B', bmp[1] = 'M';
    if (!image.LoadMemory(bmp.data(), bmp.size()))
        return 0;
    const auto pixels = image.ToBgra();
    if (pixels.size() != size_t(image.Width()) * size_t(image.Height()) * 4)
        __builtin_trap();
    CDibImage cut;
    const int w = image.Width(), h = image.Height();
    if (cut.CreateFromRect(image, w / 3, h / 3, 0, 0))
        (void)cut.ToBgra();
    return 0;
}
