// libFuzzer target for the hexavo bridge's PPS-repeat filter, without
// libavcodec. The input is a run of frames, each after a 16-bit big-endian
// length, filtered in order by one filter (bit 0 of the first byte: forget
// after every frame, as after a rejected one). Checked: the output is the
// frame with whole PPS units left out, and the padding is zero.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/start_code.h"
#include "libs/hexavo/pps_repeat_filter.h"

namespace {

constexpr size_t kPadding = 64;

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// The output is the frame's units in order with some PPS units left out:
// the output offsets reachable after each unit (more than one only where a
// left-out PPS looks like the start of what follows). Frames of many equal
// PPS units make that many ways: past kMaxWays only the lead and the length
// are checked, so that such inputs cost no more than others.
void CheckFiltered(const uint8_t* data, size_t length, const uint8_t* out, size_t written)
{
    constexpr size_t kMaxWays = 16;
    const size_t lead = NextStartCode(data, length, 0);
    Check(written >= lead && std::memcmp(out, data, lead) == 0);
    static std::vector<size_t> reach, after;
    reach.assign(1, lead);
    for (size_t at = lead; at < length && reach.size() <= kMaxWays;) {
        const size_t next = NextStartCode(data, length, at + 3);
        const size_t n = next - at;
        const bool pps = n > 3 && (data[at + 3] & 0x1F) == 8;
        after.clear();
        for (size_t o : reach) {
            if (o + n <= written && std::memcmp(out + o, data + at, n) == 0)
                after.push_back(o + n);
            if (pps)
                after.push_back(o);
        }
        std::sort(after.begin(), after.end());
        after.erase(std::unique(after.begin(), after.end()), after.end());
        Check(!after.empty());
        reach.swap(after);
        at = next;
    }
    Check(reach.size() > kMaxWays || std::find(reach.begin(), reach.end(), written) != reach.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool forget = data[0] & 1;
    CPpsRepeatFilter filter;
    static std::vector<uint8_t> out;
    size_t pos = 1;
    while (pos < size) {
        size_t length = size - pos;
        if (length >= 2) {
            length = std::min<size_t>(length - 2, size_t{data[pos]} << 8 | data[pos + 1]);
            pos += 2;
        }
        const std::vector<uint8_t> frame(data + pos, data + pos + length);
        pos += length;
        if (frame.empty())  // the bridge hands no empty frame
            continue;
        const size_t written = filter.Filter(frame.data(), frame.size(), kPadding, out);
        Check(written <= frame.size() && out.size() >= written + kPadding);
        for (size_t i = written; i < written + kPadding; ++i)
            Check(out[i] == 0);
        CheckFiltered(frame.data(), frame.size(), out.data(), written);
        if (forget)
            filter.Forget();
    }
    return 0;
}
