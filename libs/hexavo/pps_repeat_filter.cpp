// CPpsRepeatFilter: one pass over the frame's Annex B units in order, as
// libavcodec reads them (a unit runs from its 00 00 01 to the next one).
#include "libs/hexavo/pps_repeat_filter.h"

#include <algorithm>
#include <cstring>

#include "common/start_code.h"

namespace {

bool Same(const std::vector<uint8_t>& a, const uint8_t* b, size_t n)
{
    return a.size() == n && std::equal(a.begin(), a.end(), b);
}

}  // namespace

size_t CPpsRepeatFilter::Filter(const uint8_t* data, size_t length, size_t padding, std::vector<uint8_t>& out)
{
    // Where the first slice starts: only PPS units before it may go.
    size_t firstSlice = length;
    for (size_t at = NextStartCode(data, length, 0); at < length; at = NextStartCode(data, length, at + 3)) {
        const int type = at + 3 < length ? data[at + 3] & 0x1F : 0;
        if (type == 1 || type == 5) {
            firstSlice = at;
            break;
        }
    }

    out.resize(length + padding);
    size_t written = 0, copied = 0;  // data[copied, at) is still to be copied
    for (size_t at = NextStartCode(data, length, 0); at < length;) {
        const size_t next = NextStartCode(data, length, at + 3);
        const uint8_t* unit = data + at + 3;
        const size_t unitLength = next - (at + 3);
        const int type = unitLength > 0 ? unit[0] & 0x1F : 0;
        if (type == 7 && !Same(m_lastSps, unit, unitLength)) {
            m_lastSps.assign(unit, unit + unitLength);
            m_ppsCurrent = false;
        } else if (type == 8) {
            if (m_ppsCurrent && at < firstSlice && firstSlice < length && Same(m_lastPps, unit, unitLength)) {
                std::memcpy(out.data() + written, data + copied, at - copied);
                written += at - copied;
                copied = next;
            } else {
                m_lastPps.assign(unit, unit + unitLength);
                m_ppsCurrent = true;
            }
        }
        at = next;
    }
    std::memcpy(out.data() + written, data + copied, length - copied);
    written += length - copied;
    std::memset(out.data() + written, 0, padding);
    return written;
}
