// Fuzz target for the BMP loader: any bytes are loaded or refused, never
// read past their end; an accepted image converts and cuts within bounds.
#include <cstddef>
#include <cstdint>

#include "app/render/dib_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CDibImage image;
    if (!image.LoadMemory(data, size))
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
