// DIB images to QImage.
#include "app/ui/dib_paint.h"

#include <cstring>

#include "app/render/dib_image.h"

QImage DibToQImage(const CDibImage& dib)
{
    if (!dib.IsLoaded())
        return {};
    // ToBgra holds packed rows of Width()*4 bytes, the byte layout of RGB32 on little-endian
    // machines. QImage rows may be padded, so each row is copied on its own.
    const std::vector<uint8_t> bgra = dib.ToBgra();
    QImage image(dib.Width(), dib.Height(), QImage::Format_RGB32);
    for (int y = 0; y < dib.Height(); ++y)
        std::memcpy(image.scanLine(y), bgra.data() + size_t(y) * size_t(dib.Width()) * 4,
                    size_t(dib.Width()) * 4);
    return image;
}

QImage DibToMaskedQImage(const CDibImage& dib, int key)
{
    QImage image = DibToQImage(dib).convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return image;
    // Alpha is ignored on both sides by OR-ing in 0xFF000000, so only RGB decides. Matching pixels
    // become 0, fully transparent.
    const QRgb transparent = key < 0 ? image.pixel(0, 0) : (0xFF000000u | uint32_t(key));
    for (int y = 0; y < image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((row[x] | 0xFF000000u) == (transparent | 0xFF000000u))
                row[x] = 0;
    }
    return image;
}
