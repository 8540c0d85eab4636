// 24-bit BMP files for the headless tool's picture output.
#include "app/cli/bmp_writer.h"

#include <cstdio>

namespace {

void Put16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

template <typename PixelAt>
bool Build(int width, int height, PixelAt pixelAt, std::string* file)
{
    file->clear();
    if (width <= 0 || height <= 0)
        return false;
    const uint32_t pitch = (uint32_t(width) * 3 + 3) & ~3u;
    const uint32_t imageSize = pitch * uint32_t(height);
    file->resize(54 + size_t(imageSize));
    uint8_t* head = reinterpret_cast<uint8_t*>(file->data());
    head[0] = 'B', head[1] = 'M';
    Put32(head + 2, 54 + imageSize);
    Put32(head + 10, 54);
    Put32(head + 14, 40);
    Put32(head + 18, uint32_t(width));
    Put32(head + 22, uint32_t(height));
    Put16(head + 26, 1);
    Put16(head + 28, 24);
    Put32(head + 34, imageSize);
    uint8_t* row = head + 54;
    for (int y = height - 1; y >= 0; --y, row += pitch) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = pixelAt(x, y);
            row[size_t(x) * 3] = p[0], row[size_t(x) * 3 + 1] = p[1], row[size_t(x) * 3 + 2] = p[2];
        }
    }
    return true;
}

}  // namespace

bool WriteFileBytes(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && written;
}

bool WriteBmp24(const std::string& path, const uint8_t* bgra, int width, int height)
{
    std::string file;
    return Build(width, height, [&](int x, int y) { return bgra + (size_t(y) * size_t(width) + size_t(x)) * 4; },
                 &file) &&
           WriteFileBytes(path, reinterpret_cast<const uint8_t*>(file.data()), file.size());
}

bool BmpFromBgr24(const uint8_t* bgr, int width, int height, std::string* file)
{
    return Build(width, height, [&](int x, int y) { return bgr + (size_t(y) * size_t(width) + size_t(x)) * 3; },
                 file);
}
