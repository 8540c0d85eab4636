// CH264HeaderMemory: Annex B unit walk and the ids of SPS and PPS units.
#include "app/video/h264/h264_header_memory.h"

#include "app/video/h264/h264_syntax.h"

#include <algorithm>
#include <bitset>

namespace {

constexpr uint8_t kStartCode[4] = {0, 0, 0, 1};

struct UNIT {
    size_t start = 0;  // the NAL header byte
    size_t end = 0;    // without the zero bytes before the next start code
};

// Calls f(unit) for each unit behind a 00 00 01 in data.
template <typename F>
void ForEachUnit(const uint8_t* data, size_t length, F f)
{
    size_t start = 0;
    bool inUnit = false;
    for (size_t i = 0; i + 2 < length; ++i) {
        if (data[i + 2] > 1) {
            i += 2;
            continue;
        }
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1)
            continue;
        if (inUnit) {
            size_t end = i;
            while (end > start && data[end - 1] == 0)
                --end;
            f(UNIT{start, end});
        }
        start = i + 3;
        inUnit = true;
        i += 2;
    }
    if (inUnit) {
        size_t end = length;
        while (end > start && data[end - 1] == 0)
            --end;
        f(UNIT{start, end});
    }
}

// Exp-Golomb over raw bytes, bounded by the unit; -1 when it runs out.
class IdReader {
public:
    IdReader(const uint8_t* data, size_t length) : m_data(data), m_bits(length * 8) {}
    int Bit() { return m_pos < m_bits ? (m_data[m_pos >> 3] >> (7 - (m_pos++ & 7))) & 1 : -1; }
    long Ue()
    {
        int zeros = 0;
        for (int b = Bit(); b != 1; b = Bit()) {
            if (b < 0 || ++zeros > 16)
                return -1;
        }
        long v = 0;
        for (int i = 0; i < zeros; ++i) {
            const int b = Bit();
            if (b < 0)
                return -1;
            v = v << 1 | b;
        }
        return (1L << zeros) - 1 + v;
    }

private:
    const uint8_t* m_data;
    size_t m_bits;
    size_t m_pos = 0;
};

}  // namespace

int H264ParameterSetId(const uint8_t* unit, size_t length)
{
    if (length < 2)
        return -1;
    const int type = unit[0] & 0x1F;
    if (type == 7) {
        if (length < 5)
            return -1;
        IdReader r(unit + 4, length - 4);  // after profile, constraint flags, level
        const long id = r.Ue();
        return id >= 0 && id < CH264HeaderMemory::kSpsIds ? int(id) : -1;
    }
    if (type == 8) {
        IdReader r(unit + 1, length - 1);
        const long id = r.Ue();
        return id >= 0 && id < CH264HeaderMemory::kPpsIds ? int(id) : -1;
    }
    return -1;
}

bool CH264HeaderMemory::Keep(const uint8_t* unit, size_t length)
{
    if (length > kMaxUnit)
        return false;
    const int id = H264ParameterSetId(unit, length);
    if (id < 0)
        return false;
    const bool sps = (unit[0] & 0x1F) == 7;
    std::vector<uint8_t>& slot = sps ? m_sps[id] : m_pps[id];
    if (slot.size() == length + 4 && std::equal(unit, unit + length, slot.begin() + 4))
        return true;
    if (slot.empty())
        ++(sps ? m_spsCount : m_ppsCount);
    slot.assign(kStartCode, kStartCode + 4);
    slot.insert(slot.end(), unit, unit + length);
    return true;
}

void CH264HeaderMemory::Note(const uint8_t* data, size_t length)
{
    ForEachUnit(data, length, [&](UNIT u) {
        const int type = u.end > u.start ? data[u.start] & 0x1F : 0;
        if (type == 7 || type == 8)
            Keep(data + u.start, u.end - u.start);
    });
}

void CH264HeaderMemory::Missing(const uint8_t* data, size_t length, std::vector<uint8_t>& spsOut,
                                std::vector<uint8_t>& ppsOut) const
{
    spsOut.clear();
    ppsOut.clear();
    if (Empty())
        return;
    std::bitset<kSpsIds> sps;
    std::bitset<kPpsIds> pps;
    ForEachUnit(data, length, [&](UNIT u) {
        const int type = u.end > u.start ? data[u.start] & 0x1F : 0;
        const int id = type == 7 || type == 8 ? H264ParameterSetId(data + u.start, u.end - u.start) : -1;
        if (id >= 0 && type == 7)
            sps.set(size_t(id));
        else if (id >= 0)
            pps.set(size_t(id));
    });
    for (int id = 0; id < kSpsIds; ++id)
        if (!m_sps[id].empty() && !sps.test(size_t(id)))
            spsOut.insert(spsOut.end(), m_sps[id].begin(), m_sps[id].end());
    for (int id = 0; id < kPpsIds; ++id)
        if (!m_pps[id].empty() && !pps.test(size_t(id)))
            ppsOut.insert(ppsOut.end(), m_pps[id].begin(), m_pps[id].end());
}

int CH264HeaderMemory::FrameNumBitsFor(const uint8_t* slice, size_t length) const
{
    IdReader r(slice, std::min<size_t>(length, 16));
    r.Ue();  // first_mb_in_slice
    r.Ue();  // slice_type
    const long ppsId = r.Ue();
    if (ppsId < 0 || ppsId >= kPpsIds || m_pps[ppsId].size() < 6)
        return -1;
    IdReader p(m_pps[ppsId].data() + 5, m_pps[ppsId].size() - 5);
    p.Ue();  // pic_parameter_set_id
    const long spsId = p.Ue();
    if (spsId < 0 || spsId >= kSpsIds || m_sps[spsId].size() < 6)
        return -1;
    SPS_FIELDS sps;
    if (!ParseSps(m_sps[spsId].data() + 5, m_sps[spsId].size() - 5, sps))
        return -1;
    return sps.frameNumBits;
}

void CH264HeaderMemory::Get(STREAM_HEADERS& into) const
{
    for (int id = 0; id < kSpsIds; ++id)
        if (!m_sps[id].empty())
            into.sps[id] = m_sps[id];
    for (int id = 0; id < kPpsIds; ++id)
        if (!m_pps[id].empty())
            into.pps[id] = m_pps[id];
}

void CH264HeaderMemory::Clear()
{
    for (std::vector<uint8_t>& v : m_sps)
        v.clear();
    for (std::vector<uint8_t>& v : m_pps)
        v.clear();
    m_spsCount = m_ppsCount = 0;
}

void CH264HeaderMemory::Set(const STREAM_HEADERS& headers)
{
    Clear();
    auto take = [&](const std::map<int, std::vector<uint8_t>>& units, int type) {
        for (const auto& [id, unit] : units) {
            // One unit behind its own start code, under its own id.
            if (unit.size() < 5 || !std::equal(kStartCode, kStartCode + 4, unit.begin()))
                continue;
            const uint8_t* nal = unit.data() + 4;
            const size_t length = unit.size() - 4;
            if ((nal[0] & 0x1F) != type || H264ParameterSetId(nal, length) != id)
                continue;
            bool single = true;
            ForEachUnit(unit.data(), unit.size(), [&](UNIT u) { single = single && u.start == 4; });
            if (single)
                Keep(nal, length);
        }
    };
    take(headers.sps, 7);
    take(headers.pps, 8);
}
