// libFuzzer target for the hexavo bridge's own H.264 reads, without
// libavcodec: the SPS, PPS and slice-header reads of CSliceInfo (over RBSP,
// emulation-prevention bytes removed). The input is a run of frames, each
// after a 16-bit big-endian length, scanned in order by one CSliceInfo, so
// that parameter sets of one frame serve the slices of the next.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "libs/hexavo/slice_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CSliceInfo info;
    size_t pos = 0;
    while (pos < size) {
        size_t length = size - pos;
        if (length >= 2) {
            length = std::min<size_t>(length - 2, size_t{data[pos]} << 8 | data[pos + 1]);
            pos += 2;
        }
        // An exact-size copy, so a read past the frame is caught.
        const std::vector<uint8_t> frame(data + pos, data + pos + length);
        pos += length;
        const CSliceInfo::FRAME_SLICES slices = info.Scan(frame.data(), frame.size());
        if (slices.frameNum < -1 || slices.frameNum >= (1 << 16) || (!slices.hasSlice && slices.frameNum != -1))
            std::abort();
    }
    return 0;
}
