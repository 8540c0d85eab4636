// Parameter-set bookkeeping of the hexavo bridge. Reads the RBSP (emulation
// prevention bytes removed) of SPS, PPS and slice headers, bounded by the NAL.
#include "libs/hexavo/slice_info.h"

namespace {

// Exp-Golomb reader over a NAL payload that drops emulation-prevention
// bytes (00 00 03). Reading past the end yields zeros and sets failed.
// Kept apart from CH264Decoder's reader: the bridge stands in for an outside decoder library.
class RbspReader {
public:
    RbspReader(const uint8_t* data, size_t length) : m_data(data), m_length(length) {}

    bool failed() const { return m_failed; }

    uint32_t Bit()
    {
        if (m_bit == 0 && !LoadByte())
            return 0;
        m_bit = (m_bit + 7) & 7;
        return (m_current >> m_bit) & 1u;
    }
    uint32_t Bits(int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 1) | Bit();
        return v;
    }
    uint32_t Ue()
    {
        int zeros = 0;
        while (Bit() == 0) {
            if (m_failed || ++zeros > 31) {
                m_failed = true;
                return 0;
            }
        }
        return ((1u << zeros) - 1u) + Bits(zeros);
    }
    int32_t Se()
    {
        uint32_t k = Ue();
        return (k & 1u) ? static_cast<int32_t>((k + 1) / 2) : -static_cast<int32_t>(k / 2);
    }

private:
    bool LoadByte()
    {
        if (m_pos < m_length && m_zeros >= 2 && m_data[m_pos] == 3) {
            ++m_pos;
            m_zeros = 0;
        }
        if (m_pos >= m_length) {
            m_failed = true;
            return false;
        }
        m_current = m_data[m_pos++];
        m_zeros = m_current == 0 ? m_zeros + 1 : 0;
        m_bit = 8;
        return true;
    }

    const uint8_t* m_data;
    size_t m_length;
    size_t m_pos = 0;
    int m_zeros = 0;
    uint32_t m_current = 0;
    int m_bit = 0;  // bits left in m_current
    bool m_failed = false;
};

// The profiles whose SPS carries chroma_format_idc, the bit depths and the
// scaling matrices (44 among them; other values of 100 and above do not).
bool HasChromaFormatFields(uint32_t profile)
{
    switch (profile) {
    case 100: case 110: case 122: case 244: case 44: case 83: case 86:
    case 118: case 128: case 138: case 139: case 134: case 135:
        return true;
    default:
        return false;
    }
}

void SkipScalingList(RbspReader& r, int size)
{
    int last = 8, next = 8;
    for (int j = 0; j < size && !r.failed(); ++j) {
        if (next != 0)
            // (last + delta_scale + 256) % 256, in unsigned arithmetic: a
            // delta out of its -128..127 range wraps instead of overflowing.
            next = static_cast<int>((static_cast<uint32_t>(last) + static_cast<uint32_t>(r.Se())) & 0xFFu);
        last = next == 0 ? last : next;
    }
}

// Position just after the start code of the next NAL unit at or after pos,
// or length when there is none.
size_t NextNal(const uint8_t* data, size_t length, size_t pos)
{
    for (size_t i = pos; i + 2 < length; ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1)
            return i + 3;
    }
    return length;
}

}  // namespace

CSliceInfo::CSliceInfo() = default;

CSliceInfo::FRAME_SLICES CSliceInfo::Scan(const uint8_t* data, size_t length)
{
    FRAME_SLICES result;
    size_t start = NextNal(data, length, 0);
    while (start < length) {
        size_t next = NextNal(data, length, start);
        size_t end = next < length ? next - 3 : length;
        while (end > start && data[end - 1] == 0)  // trailing zeros of the next start code
            --end;
        const uint8_t* nal = data + start;
        size_t size = end - start;
        if (size >= 2) {
            int type = nal[0] & 0x1F;
            if (type == 7)
                ParseSps(nal + 1, size - 1);
            else if (type == 8)
                ParsePps(nal + 1, size - 1);
            else if ((type == 1 || type == 5) && !result.hasSlice) {
                result.hasSlice = true;
                result.frameNum = ReadFrameNum(nal + 1, size - 1);
            }
        }
        start = next;
    }
    return result;
}

void CSliceInfo::ParseSps(const uint8_t* nal, size_t length)
{
    RbspReader r(nal, length);
    uint32_t profile = r.Bits(8);
    r.Bits(16);  // constraint flags, level_idc
    uint32_t id = r.Ue();
    bool separate = false;
    if (HasChromaFormatFields(profile)) {
        uint32_t chroma = r.Ue();
        if (chroma == 3)
            separate = r.Bit() != 0;
        r.Ue();   // bit_depth_luma_minus8
        r.Ue();   // bit_depth_chroma_minus8
        r.Bit();  // qpprime_y_zero_transform_bypass_flag
        if (r.Bit()) {
            int lists = chroma != 3 ? 8 : 12;
            for (int i = 0; i < lists && !r.failed(); ++i) {
                if (r.Bit())
                    SkipScalingList(r, i < 6 ? 16 : 64);
            }
        }
    }
    uint32_t bitsMinus4 = r.Ue();
    if (r.failed() || id >= 32 || bitsMinus4 > 12)
        return;
    m_sps[id].valid = true;
    m_sps[id].separateColourPlane = separate;
    m_sps[id].frameNumBits = static_cast<int>(bitsMinus4) + 4;
}

void CSliceInfo::ParsePps(const uint8_t* nal, size_t length)
{
    RbspReader r(nal, length);
    uint32_t id = r.Ue();
    uint32_t spsId = r.Ue();
    if (r.failed() || id >= 256 || spsId >= 32)
        return;
    m_pps[id].valid = true;
    m_pps[id].spsId = static_cast<int>(spsId);
}

int CSliceInfo::ReadFrameNum(const uint8_t* nal, size_t length) const
{
    RbspReader r(nal, length);
    r.Ue();  // first_mb_in_slice
    r.Ue();  // slice_type
    uint32_t ppsId = r.Ue();
    if (r.failed() || ppsId >= 256 || !m_pps[ppsId].valid)
        return -1;
    const Sps& sps = m_sps[m_pps[ppsId].spsId];
    if (!sps.valid)
        return -1;
    if (sps.separateColourPlane)
        r.Bits(2);  // colour_plane_id
    int frameNum = static_cast<int>(r.Bits(sps.frameNumBits));
    return r.failed() ? -1 : frameNum;
}
