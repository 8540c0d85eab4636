// CDibImage: strict BMP parsing, rectangle copies, conversion for painting.
#include "app/render/dib_image.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/last_error.h"

namespace {

// Reads little-endian values one byte at a time, so parsing depends on neither the host's byte
// order nor the alignment of p.
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
// Width and height must lie in 1..2048. At 32 bits a row is then at most 8192 bytes and an image
// at most 16 MiB, so the uint32_t products below cannot overflow.
constexpr int kMaxSide = 2048;

// Sets the last error and returns false, so that each check can end with return Fail(...).
bool Fail(int error)
{
    SetLastError(error);
    return false;
}

// Colour-table entries the rules allow for this header, or -1.
int ColoursOf(const BMP_INFO_HEADER& h)
{
    // For 16, 24 and 32 bits no table is allowed. For 1 and 4 bits clrUsed must name the table's
    // size. For 8 bits, 0 stands for the full 256 entries, and an explicit 256 is refused.
    switch (h.bitCount) {
    case 16:
    case 24:
    case 32:
        return h.clrUsed == 0 ? 0 : -1;
    case 1:
        return h.clrUsed >= 1 && h.clrUsed <= 2 ? int(h.clrUsed) : -1;
    case 4:
        return h.clrUsed >= 1 && h.clrUsed <= 16 ? int(h.clrUsed) : -1;
    case 8:
        return h.clrUsed == 0 ? 256 : h.clrUsed <= 255 ? int(h.clrUsed) : -1;
    default:
        return -1;
    }
}

}  // namespace

uint32_t CDibImage::StrideOf(int width, int bitsPerPixel)
{
    // Rounds each row up to whole 4-byte words: 3 pixels at 24 bits give (72 + 31) / 32 * 4 = 12
    // bytes. The 64-bit product keeps large widths from wrapping.
    return uint32_t((uint64_t(width) * uint64_t(bitsPerPixel) + 31) / 32 * 4);
}

void CDibImage::Clear()
{
    m_loaded = false;
    m_header = BMP_INFO_HEADER{};
    m_colours = 0;
    m_stride = 0;
    m_palette.clear();
    m_bits.clear();
    // clear() keeps the capacity; shrink_to_fit asks for the memory to be released too.
    m_palette.shrink_to_fit();
    m_bits.shrink_to_fit();
}

bool CDibImage::LoadFile(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return Fail(errno ? errno : ERROR_ACCESS);
    std::vector<uint8_t> data;
    bool readOk = true;
    try {
        uint8_t chunk[65536];
        size_t n;
        // Bounded: a valid file is at most headers + 2048 x 2048 x 4 bytes.
        const size_t limit = kFileHeaderSize + kInfoHeaderSize + 1024 + size_t(kMaxSide) * kMaxSide * 4;
        // Reading stops once data has passed the limit, so at most one 64 KiB chunk beyond it is
        // kept. LoadMemory needs only the headers, the table and the image to lie within it.
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && data.size() <= limit)
            data.insert(data.end(), chunk, chunk + n);
        // ferror tells a read failure apart from the end of the file.
        readOk = !std::ferror(f);
    } catch (const std::bad_alloc&) {
        std::fclose(f);
        return Fail(ERROR_OUT_OF_MEMORY);
    }
    std::fclose(f);
    if (!readOk)
        return Fail(EIO);
    return LoadMemory(data.data(), data.size());
}

bool CDibImage::LoadMemory(const uint8_t* data, size_t size)
{
    if (!data || size < kFileHeaderSize)
        return Fail(ERROR_DIB_FORMAT);
    BMP_FILE_HEADER fh;
    fh.type = Le16(data);
    fh.fileSize = Le32(data + 2);
    fh.bitsOffset = Le32(data + 10);
    // 0x4D42 is the "BM" signature. The pixel data cannot start inside the 14-byte file header.
    if (fh.type != 0x4D42 || fh.bitsOffset < kFileHeaderSize)
        return Fail(ERROR_DIB_FORMAT);
    const size_t headerSize = size_t(fh.bitsOffset) - kFileHeaderSize;
    // headerSize is the info header plus the colour table. The size is tested by subtraction so
    // that no sum can overflow.
    if (headerSize < kInfoHeaderSize || size - kFileHeaderSize < headerSize)
        return Fail(ERROR_DIB_FORMAT);
    const uint8_t* p = data + kFileHeaderSize;
    BMP_INFO_HEADER h;
    h.size = Le32(p);
    h.width = int32_t(Le32(p + 4));
    h.height = int32_t(Le32(p + 8));
    h.planes = Le16(p + 12);
    h.bitCount = Le16(p + 14);
    h.compression = Le32(p + 16);
    h.sizeImage = Le32(p + 20);
    h.xPelsPerMeter = int32_t(Le32(p + 24));
    h.yPelsPerMeter = int32_t(Le32(p + 28));
    h.clrUsed = Le32(p + 32);
    h.clrImportant = Le32(p + 36);
    // Only the 40-byte info header, no compression and a positive height (bottom-up rows) are
    // accepted.
    if (h.size != kInfoHeaderSize || h.compression != 0 || h.width < 1 || h.width > kMaxSide ||
        h.height < 1 || h.height > kMaxSide)
        return Fail(ERROR_DIB_FORMAT);
    const int colours = ColoursOf(h);
    // The table must exactly fill the gap up to bitsOffset: 4 bits with clrUsed 16 gives 40 + 64 =
    // 104 bytes, so bitsOffset must be 118.
    if (colours < 0 || headerSize != kInfoHeaderSize + 4 * size_t(colours))
        return Fail(ERROR_DIB_FORMAT);
    const uint32_t stride = StrideOf(h.width, h.bitCount);
    const uint32_t imageSize = stride * uint32_t(h.height);  // at most 16 MiB
    // A sizeImage of 0 is taken as the computed size; any other value must match it.
    if (h.sizeImage != 0 && h.sizeImage != imageSize)
        return Fail(ERROR_DIB_FORMAT);
    h.sizeImage = imageSize;
    // bitsOffset ≤ size already follows from the headerSize check. Bytes after the image are
    // ignored.
    if (size - fh.bitsOffset < imageSize)
        return Fail(ERROR_DIB_FORMAT);

    std::vector<DIB_PALETTE_ENTRY> palette;
    std::vector<uint8_t> bits;
    // Everything is built in locals first, so a failure leaves the loaded image unchanged until
    // the commit below.
    try {
        palette.resize(size_t(colours));
        bits.assign(data + fh.bitsOffset, data + fh.bitsOffset + imageSize);
    } catch (const std::bad_alloc&) {
        return Fail(ERROR_OUT_OF_MEMORY);
    }
    const uint8_t* table = p + kInfoHeaderSize;
    for (int i = 0; i < colours; ++i)
        palette[size_t(i)] = DIB_PALETTE_ENTRY{table[4 * i + 2], table[4 * i + 1], table[4 * i], 0};

    m_header = h;
    m_colours = colours;
    m_stride = stride;
    m_palette = std::move(palette);
    m_bits = std::move(bits);
    m_loaded = true;
    return true;
}

bool CDibImage::CreateFromRect(const CDibImage& source, int x, int y, int width, int height)
{
    // (x, y) counts from the top-left; a width or height of 0 means up to the right or bottom
    // edge.
    if (!source.m_loaded || x < 0 || y < 0 || x >= source.Width() || y >= source.Height())
        return Fail(ERROR_DIB_FORMAT);
    if (width == 0)
        width = source.Width() - x;
    if (height == 0)
        height = source.Height() - y;
    if (width < 1 || height < 1 || width > source.Width() - x || height > source.Height() - y)
        return Fail(ERROR_DIB_FORMAT);
    const int bpp = source.m_header.bitCount;
    BMP_INFO_HEADER h = source.m_header;
    h.width = width;
    h.height = height;
    const uint32_t stride = StrideOf(width, bpp);
    h.sizeImage = stride * uint32_t(height);
    std::vector<uint8_t> bits;
    std::vector<DIB_PALETTE_ENTRY> palette;
    try {
        bits.assign(h.sizeImage, 0);
        palette = source.m_palette;
    } catch (const std::bad_alloc&) {
        return Fail(ERROR_OUT_OF_MEMORY);
    }
    const size_t pitch = source.m_stride;
    const size_t rowBytes = (size_t(width) * size_t(bpp) + 7) / 8;
    // Rows are stored bottom-up. With source height 100, y 10 and height 20, copying starts at
    // stored row 70, so stored rows 70..89 hold picture rows 10..29.
    const size_t first = size_t(source.Height() - height - y) * pitch + size_t(x) * size_t(bpp) / 8;
    for (int r = 0; r < height; ++r)
        std::memcpy(bits.data() + size_t(r) * stride, source.m_bits.data() + first + size_t(r) * pitch,
                    rowBytes);
    // A cut at a sub-byte offset keeps whole bytes: 1- and 4-bit rectangles
    // start on the byte holding x, as in the stored rows.
    m_header = h;
    m_colours = source.m_colours;
    m_stride = stride;
    m_palette = std::move(palette);
    m_bits = std::move(bits);
    m_loaded = true;
    return true;
}

std::vector<uint8_t> CDibImage::ToBgra() const
{
    if (!m_loaded)
        return {};
    const int w = m_header.width, h = m_header.height, bpp = m_header.bitCount;
    // The fill gives every pixel an alpha of 255; only b, g and r are written below.
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 4, 0xFF);
    for (int y = 0; y < h; ++y) {
        // Row h-1-y turns the bottom-up storage into top-down output.
        const uint8_t* row = m_bits.data() + size_t(h - 1 - y) * m_stride;
        uint8_t* o = out.data() + size_t(y) * size_t(w) * 4;
        for (int x = 0; x < w; ++x, o += 4) {
            uint8_t b = 0, g = 0, r = 0;
            if (bpp >= 16) {
                if (bpp == 16) {
                    // Scales each 5-bit field from 0..31 to 0..255: 31 gives 255, 16 gives 131.
                    const uint16_t v = Le16(row + 2 * x);  // x5-5-5
                    b = uint8_t((v & 0x1F) * 255 / 31);
                    g = uint8_t((v >> 5 & 0x1F) * 255 / 31);
                    r = uint8_t((v >> 10 & 0x1F) * 255 / 31);
                } else {
                    const uint8_t* s = row + size_t(x) * size_t(bpp / 8);
                    b = s[0], g = s[1], r = s[2];
                }
            } else {
                const int bit = x * bpp;
                // The leftmost pixel sits in the high bits. At 4 bits, x 3 is bit 12: byte 1,
                // shift 0, the low nibble.
                const int shift = 8 - bpp - bit % 8;
                const int index = row[bit / 8] >> shift & ((1 << bpp) - 1);
                // An index past the table leaves the pixel black.
                if (index < m_colours) {
                    const DIB_PALETTE_ENTRY& e = m_palette[size_t(index)];
                    b = e.blue, g = e.green, r = e.red;
                }
            }
            o[0] = b, o[1] = g, o[2] = r;
        }
    }
    return out;
}
