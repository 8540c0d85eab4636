// NAL searches, length header, SPS and slice-header reads of CH264Decoder.
// Every read is bounded by the data given and by its NAL unit; running out
// is an error.
#include "app/video/h264/h264_syntax.h"

#include <algorithm>

namespace {

// Exp-Golomb reader over the RBSP of one NAL unit: the unit ends where
// 00 00 00, 00 00 01 or 00 00 02 begins (or with the data), and the 03 of
// each 00 00 03 inside it is dropped. Past the end it yields zeros and
// remembers that it ran out.
// Kept apart from hexavo's RBSP reader: that bridge stands in for an outside library.
class RbspBitReader {
public:
    RbspBitReader(const uint8_t* data, size_t length) : m_data(data), m_length(UnitLength(data, length)) {}

    bool failed() const { return m_failed; }

    uint32_t Bit()
    {
        if (m_left == 0) {
            if (m_pos < m_length && m_zeros >= 2 && m_data[m_pos] == 3) {
                ++m_pos;
                m_zeros = 0;
            }
            if (m_pos >= m_length) {
                m_failed = true;
                return 0;
            }
            m_current = m_data[m_pos++];
            m_zeros = m_current == 0 ? m_zeros + 1 : 0;
            m_left = 8;
        }
        --m_left;
        return (m_current >> m_left) & 1u;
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
        uint64_t v = ((uint64_t{1} << zeros) - 1) + Bits(zeros);
        if (v > 0xFFFFFFFEu) {
            m_failed = true;
            return 0;
        }
        return static_cast<uint32_t>(v);
    }
    int32_t Se()
    {
        uint32_t k = Ue();
        return (k & 1u) ? static_cast<int32_t>((k + 1) / 2) : -static_cast<int32_t>(k / 2);
    }

private:
    static size_t UnitLength(const uint8_t* data, size_t length)
    {
        for (size_t i = 0; i + 2 < length; ++i) {
            if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] <= 2)
                return i;
        }
        return length;
    }

    const uint8_t* m_data;
    size_t m_length;
    size_t m_pos = 0;
    int m_zeros = 0;         // zero bytes just read
    uint32_t m_current = 0;
    int m_left = 0;          // bits of m_current not yet read
    bool m_failed = false;
};

// Values at or above this end the parse as malformed.
constexpr uint32_t kSizeFieldLimit = 0x7FFFFFF;
constexpr int kMaxSide = 16384;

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

// Passes over one scaling list (the default-list fallback changes nothing
// about the bits read).
void SkipScalingList(RbspBitReader& r, int size)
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

}  // namespace

NAL_POSITION FindNal(const uint8_t* data, size_t length, uint32_t mask)
{
    NAL_POSITION pos;
    if (!data || length < 5)
        return pos;
    int zeros = 0;
    for (size_t i = 0; i + 1 < length; ++i) {
        uint8_t b = data[i];
        if (b == 1 && zeros >= 2 && !(data[i + 1] & 0x80)) {
            int type = data[i + 1] & 0x1F;
            if (mask & NalMask(type)) {
                pos.found = true;
                pos.offset = i - 2;
                pos.type = type;
                return pos;
            }
        }
        zeros = b == 0 ? zeros + 1 : 0;
    }
    return pos;
}

bool StripLengthHeader(const uint8_t*& data, size_t& length)
{
    if (!data || length < 8)
        return false;
    uint32_t word = uint32_t{data[0]} | uint32_t{data[1]} << 8 | uint32_t{data[2]} << 16 |
                    uint32_t{data[3]} << 24;
    size_t total = (word & 0xFFFFF0u) >> 2;
    if (total < 8 || total > length)
        return false;
    data += 8;
    length = total - 8;
    return true;
}

bool ParseSps(const uint8_t* data, size_t length, SPS_FIELDS& sps)
{
    RbspBitReader r(data, length);
    uint32_t profile = r.Bits(8);
    r.Bits(8);  // constraint_set flags, reserved_zero_2bits
    r.Bits(8);  // level_idc
    if (r.Ue() > 31)  // seq_parameter_set_id
        return false;
    if (HasChromaFormatFields(profile)) {
        uint32_t chroma = r.Ue();
        if (chroma > 3)
            return false;
        if (chroma == 3)
            r.Bit();  // separate_colour_plane_flag
        r.Ue();       // bit_depth_luma_minus8
        r.Ue();       // bit_depth_chroma_minus8
        r.Bit();      // qpprime_y_zero_transform_bypass_flag
        if (r.Bit()) {
            int lists = chroma != 3 ? 8 : 12;
            for (int i = 0; i < lists && !r.failed(); ++i) {
                if (r.Bit())
                    SkipScalingList(r, i < 6 ? 16 : 64);
            }
        }
    }
    uint32_t log2FrameNumMinus4 = r.Ue();
    if (log2FrameNumMinus4 > 12)
        return false;
    uint32_t pocType = r.Ue();
    if (pocType > 2)
        return false;
    if (pocType == 0) {
        r.Ue();  // log2_max_pic_order_cnt_lsb_minus4
    } else if (pocType == 1) {
        r.Bit();  // delta_pic_order_always_zero_flag
        r.Se();   // offset_for_non_ref_pic
        r.Se();   // offset_for_top_to_bottom_field
        uint32_t cycle = r.Ue();
        if (cycle >= 256)
            return false;
        for (uint32_t i = 0; i < cycle && !r.failed(); ++i)
            r.Se();
    }
    if (r.Ue() > 30)  // num_ref_frames
        return false;
    r.Bit();  // gaps_in_frame_num_value_allowed_flag
    uint32_t widthMbsMinus1 = r.Ue();
    uint32_t heightMapUnitsMinus1 = r.Ue();
    if (widthMbsMinus1 >= kSizeFieldLimit || heightMapUnitsMinus1 >= kSizeFieldLimit)
        return false;
    uint32_t frameMbsOnly = r.Bit();
    if (!frameMbsOnly)
        r.Bit();  // mb_adaptive_frame_field_flag
    r.Bit();      // direct_8x8_inference_flag
    uint32_t crop[4] = {0, 0, 0, 0};  // left, right, top, bottom
    if (r.Bit()) {
        for (uint32_t& c : crop) {
            c = r.Ue();
            if (c >= kSizeFieldLimit)
                return false;
        }
    }
    r.Bit();  // vui_parameters_present_flag
    if (r.failed())
        return false;

    int64_t width = 16 * (int64_t{widthMbsMinus1} + 1) - 2 * (int64_t{crop[0]} + crop[1]);
    int64_t k = frameMbsOnly ? 2 : 4;
    int64_t height = 16 * (2 - int64_t{frameMbsOnly}) * (int64_t{heightMapUnitsMinus1} + 1) -
                     k * (int64_t{crop[2]} + crop[3]);
    if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide)
        return false;
    sps.profile = static_cast<int>(profile);
    sps.frameNumBits = static_cast<int>(log2FrameNumMinus4) + 4;
    sps.width = static_cast<int>(width);
    sps.height = static_cast<int>(height);
    return true;
}

int ReadSliceFrameNum(const uint8_t* data, size_t length, int frameNumBits)
{
    RbspBitReader r(data, std::min<size_t>(length, 16));
    r.Ue();  // first_mb_in_slice
    r.Ue();  // slice_type
    r.Ue();  // pic_parameter_set_id
    int frameNum = static_cast<int>(r.Bits(frameNumBits));
    return r.failed() ? -1 : frameNum;
}
