// CDibImage: one device-independent bitmap held in memory, loaded from a
// ".bmp" file under strict rules or cut out of another image. Rows are kept
// bottom-up as stored; ToBgra hands out top-down 32-bit pixels for painting.
// Used on the window's thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The 14-byte file header and the 40-byte information header, as stored
// (little-endian).
struct BMP_FILE_HEADER {
    uint16_t type = 0;
    uint32_t fileSize = 0;
    uint16_t reserved1 = 0, reserved2 = 0;
    uint32_t bitsOffset = 0;
};

struct BMP_INFO_HEADER {
    uint32_t size = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;
};

struct DIB_PALETTE_ENTRY {
    uint8_t red = 0, green = 0, blue = 0, flags = 0;
};

// The last-error value of a file that breaks a format rule or is shorter
// than its headers announce.
inline constexpr int ERROR_DIB_FORMAT = int(0xE0060001u);

class CDibImage {
public:
    CDibImage() = default;
    virtual ~CDibImage() { Clear(); }

    // Loads a ".bmp" file. On failure the held image is unchanged, the
    // last-error value is set (system error, 14, or ERROR_DIB_FORMAT) and
    // false is returned.
    bool LoadFile(const std::string& path);
    // The same from a whole file in memory; never reads past size.
    bool LoadMemory(const uint8_t* data, size_t size);
    // Copies a rectangle of a loaded image; width or height 0 means up to
    // the right (bottom) edge. The rectangle must lie inside the source.
    bool CreateFromRect(const CDibImage& source, int x, int y, int width, int height);
    void Clear();

    bool IsLoaded() const { return m_loaded; }
    int Width() const { return m_loaded ? m_header.width : 0; }
    int Height() const { return m_loaded ? m_header.height : 0; }
    int BitsPerPixel() const { return m_header.bitCount; }
    int Colours() const { return m_colours; }
    uint32_t RowStride() const { return m_stride; }
    uint32_t ImageSize() const { return uint32_t(m_bits.size()); }
    const BMP_INFO_HEADER& Header() const { return m_header; }
    const std::vector<DIB_PALETTE_ENTRY>& Palette() const { return m_palette; }
    const std::vector<uint8_t>& Bits() const { return m_bits; }

    // The pixels as 32-bit B, G, R, A (A = 0xFF), top row first.
    std::vector<uint8_t> ToBgra() const;

    static uint32_t StrideOf(int width, int bitsPerPixel);

private:
    bool m_loaded = false;
    BMP_INFO_HEADER m_header;
    int m_colours = 0;
    uint32_t m_stride = 0;
    std::vector<DIB_PALETTE_ENTRY> m_palette;  // from the colour table
    std::vector<uint8_t> m_bits;               // bottom row first
};
