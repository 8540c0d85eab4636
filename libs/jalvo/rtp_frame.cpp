// RTP/JPEG frame rebuild: header segments from the quality factor (or the
// in-band tables), the standard Huffman tables and a fixed 4:2:0 SOF0/SOS.
#include "libs/jalvo/rtp_frame.h"

#include "libs/jalvo/jpeg_tables.h"

#include <algorithm>
#include <cstring>

namespace {

// Bounded writer: every put checks the room left and latches a failure.
class FrameWriter {
public:
    FrameWriter(uint8_t* out, size_t capacity) : m_out(out), m_capacity(capacity) {}

    void Put(const uint8_t* data, size_t n)
    {
        if (m_failed || n > m_capacity - m_size) {
            m_failed = true;
            return;
        }
        if (n)
            std::memcpy(m_out + m_size, data, n);
        m_size += n;
    }
    void Put(std::initializer_list<uint8_t> bytes) { Put(bytes.begin(), bytes.size()); }
    void Put16(unsigned v) { Put({static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}); }

    size_t Result() const { return m_failed ? 0 : m_size; }

private:
    uint8_t* m_out;
    size_t m_capacity;
    size_t m_size = 0;
    bool m_failed = false;
};

constexpr size_t kTableHeaderSize = 4;  // MBZ, Precision, Length (16 bits)

}  // namespace

size_t RtpFrameCapacity(size_t scanLength)
{
    return (scanLength + 622 + 3) & ~size_t{3};
}

size_t BuildRtpFrame(const RTP_FRAME_PARAMS& p, uint8_t* out, size_t capacity)
{
    if (p.q < 0 || p.q > 255 || p.width < 0 || p.width > 0xFFFF || p.height < 0 || p.height > 0xFFFF)
        return 0;
    if (!p.scan && p.length)
        return 0;
    const uint8_t* scan = p.scan;
    size_t scanLength = p.length;

    FrameWriter w(out, capacity);
    w.Put({0xFF, 0xD8});
    if (p.restartInterval != 0) {
        w.Put({0xFF, 0xDD, 0x00, 0x04});
        w.Put16(static_cast<unsigned>(p.restartInterval) & 0xFFFF);
    }

    if (p.q < 128) {
        uint8_t luma[64], chroma[64];
        MakeRtpQuantTables(p.q, luma, chroma);
        w.Put({0xFF, 0xDB, 0x00, 0x84, 0x00});
        w.Put(luma, 64);
        w.Put({0x01});
        w.Put(chroma, 64);
    } else {
        if (scanLength < kTableHeaderSize)
            return 0;
        const int precision = scan[1];
        const size_t tablesLength = (size_t{scan[2]} << 8) | scan[3];
        if (tablesLength > scanLength - kTableHeaderSize)
            return 0;
        const uint8_t* tables = scan + kTableHeaderSize;
        const size_t tableSize = precision == 0 ? 64 : 128;
        const size_t count = std::min<size_t>(tablesLength / tableSize, 4);
        for (size_t t = 0; t < count; ++t) {
            w.Put({0xFF, 0xDB});
            w.Put16(static_cast<unsigned>(3 + tableSize));
            w.Put({static_cast<uint8_t>(((precision == 0 ? 0 : 1) << 4) | t)});
            w.Put(tables + t * tableSize, tableSize);
        }
        scan += kTableHeaderSize + tablesLength;
        scanLength -= kTableHeaderSize + tablesLength;
    }

    w.Put(StandardDht(), kStandardDhtSize);
    w.Put({0xFF, 0xC0, 0x00, 0x11, 0x08});
    w.Put16(static_cast<unsigned>(p.height));
    w.Put16(static_cast<unsigned>(p.width));
    w.Put({0x03, 0x00, 0x22, 0x00, 0x01, 0x11, 0x01, 0x02, 0x11, 0x01});
    w.Put({0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x00, 0x00, 0x01, 0x11, 0x02, 0x11, 0x00, 0x3F, 0x00});
    w.Put(scan, scanLength);
    w.Put({0xFF, 0xD9});
    return w.Result();
}
