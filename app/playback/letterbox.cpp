// LetterboxToFourThree.
#include "app/playback/letterbox.h"

#include <cstring>

int LetterboxToFourThree(uint8_t* picture, size_t capacity, PictureFormat format, int w, int h)
{
    if (format != PictureFormat::Yuy2 && format != PictureFormat::Bgr24)
        return h;
    const int bpp = format == PictureFormat::Yuy2 ? 2 : 3;
    const int newH = h * 4 / 3;
    const size_t pitch = size_t(w) * size_t(bpp);
    if (w <= 0 || h <= 0 || pitch * size_t(newH) > capacity)
        return h;
    const int top = (newH - h) / 2;
    std::memmove(picture + pitch * size_t(top), picture, pitch * size_t(h));

    auto fillBlack = [&](int firstRow, int rows) {
        uint8_t* p = picture + pitch * size_t(firstRow);
        const size_t n = pitch * size_t(rows);
        if (format == PictureFormat::Bgr24) {
            std::memset(p, 0, n);
            return;
        }
        for (size_t i = 0; i + 1 < n; i += 2) {  // luma 16, chroma 128
            p[i] = 0x10;
            p[i + 1] = 0x80;
        }
    };
    fillBlack(0, top);
    fillBlack(top + h, newH - top - h);
    return newH;
}
