// Start-code searches, the VOL size parse and the VOL template for the
// MPEG-4 decoder (ISO/IEC 14496-2 video_object_layer syntax).
#include "app/video/mpeg4/mpeg4_bitstream.h"

#include <cstring>

#include "common/start_code.h"

namespace {

// Reads bits most significant first; reading past the end sets failed.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t length) : m_data(data), m_bits(length * 8) {}

    uint32_t Read(int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            if (m_pos >= m_bits) {
                m_failed = true;
                return 0;
            }
            v = (v << 1) | ((m_data[m_pos >> 3] >> (7 - (m_pos & 7))) & 1);
            ++m_pos;
        }
        return v;
    }
    bool Failed() const { return m_failed; }

private:
    const uint8_t* m_data;
    size_t m_bits;
    size_t m_pos = 0;
    bool m_failed = false;
};

}  // namespace

long FindLastStartCode(const uint8_t* data, size_t length, uint8_t first, uint8_t last)
{
    // A match is a 01 byte after two zeros with the code byte after it; the
    // 01 bytes are found with memchr, which is much faster than a byte loop.
    long found = -1;
    if (length < 4)
        return found;
    const uint8_t* p = data + 2;
    const uint8_t* end = data + length - 1;  // the code byte must follow
    while (p < end) {
        p = static_cast<const uint8_t*>(std::memchr(p, 1, static_cast<size_t>(end - p)));
        if (!p)
            break;
        if (p[-1] == 0 && p[-2] == 0 && p[1] >= first && p[1] <= last)
            found = static_cast<long>(p - data) - 2;
        ++p;
    }
    return found;
}

namespace {

// Offset of the first 00 00 01 at or after from whose code byte is in the
// data, or length.
size_t NextCodedStartCode(const uint8_t* data, size_t length, size_t from)
{
    if (length == 0)
        return 0;
    const size_t at = NextStartCode(data, length - 1, from);
    return at == length - 1 ? length : at;
}

// Headers that may lead up to a VOL: visual object sequence, user data,
// visual object, video object.
bool LeadsToVol(uint8_t code)
{
    return code == 0xB0 || code == 0xB2 || code == 0xB5 || code <= 0x2F;
}

}  // namespace

bool FindVolHeaders(const uint8_t* data, size_t length, size_t maxLength, size_t* start, size_t* end)
{
    const long vol = FindLastVol(data, length);
    if (vol < 0)
        return false;
    const size_t at = static_cast<size_t>(vol);
    size_t first = at;
    bool leading = false;
    for (size_t p = NextCodedStartCode(data, length, 0); p < at; p = NextCodedStartCode(data, length, p + 3)) {
        if (!LeadsToVol(data[p + 3]))
            leading = false;
        else if (!leading)
            first = p, leading = true;
    }
    if (!leading)
        first = at;
    size_t last = NextCodedStartCode(data, length, at + 3);
    const size_t next = last;
    while (last < length && data[last + 3] != 0xB3 && data[last + 3] != 0xB6)
        last = NextCodedStartCode(data, length, last + 3);
    if (last - first > maxLength)
        first = at;
    if (last - first > maxLength)
        last = next;
    if (last - first > maxLength)
        return false;
    *start = first;
    *end = last;
    return true;
}

int LastVopCodingType(const uint8_t* data, size_t length)
{
    const long pos = FindLastVop(data, length);
    if (pos < 0 || static_cast<size_t>(pos) + 4 >= length)
        return -1;
    return data[pos + 4] >> 6;
}

bool ParseVolSize(const uint8_t* data, size_t length, int* width, int* height)
{
    BitReader r(data, length);
    r.Read(32);  // start code
    r.Read(1);   // random_accessible_vol
    r.Read(8);   // video_object_type_indication
    if (r.Read(1)) {  // is_object_layer_identifier
        r.Read(4);
        r.Read(3);
    }
    if (r.Read(4) == 15) {  // aspect_ratio_info: extended PAR
        r.Read(8);
        r.Read(8);
    }
    if (r.Read(1)) {  // vol_control_parameters
        r.Read(2);
        r.Read(1);
        if (r.Read(1)) {  // vbv_parameters
            static const int kVbv[] = {15, 1, 15, 1, 15, 1, 3, 11, 1, 15, 1};
            for (int n : kVbv)
                r.Read(n);
        }
    }
    // Only a rectangular VOL has the size fields; a time resolution of 0
    // is invalid.
    if (r.Read(2) != 0)  // video_object_layer_shape
        return false;
    r.Read(1);
    const uint32_t resolution = r.Read(16);
    if (resolution == 0)
        return false;
    r.Read(1);
    if (r.Read(1)) {  // fixed_vop_rate
        int bits = 0;
        for (uint32_t v = resolution - 1; v; v >>= 1)
            ++bits;
        r.Read(bits < 1 ? 1 : bits);
    }
    r.Read(1);
    const uint32_t w = r.Read(13);
    r.Read(1);
    const uint32_t h = r.Read(13);
    if (r.Failed())
        return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

void BuildVolTemplate(uint8_t out[VOL_TEMPLATE_SIZE], int width, int height)
{
    static const uint8_t kTemplate[VOL_TEMPLATE_SIZE] = {
        0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x21, 0x00, 0xC4,
        0x8D, 0x88, 0x00, 0xF5, 0x00, 0x00, 0x00, 0x00, 0x63};
    std::memcpy(out, kTemplate, VOL_TEMPLATE_SIZE);
    const unsigned w = static_cast<unsigned>(width), h = static_cast<unsigned>(height);
    out[14] = static_cast<uint8_t>(w >> 5);
    out[15] = static_cast<uint8_t>(((w << 3) | (h >> 11) | 0x04) & 0xFF);
    out[16] = static_cast<uint8_t>((h >> 3) & 0xFF);
    out[17] = static_cast<uint8_t>(((h << 5) | 0x14) & 0xFF);
}
