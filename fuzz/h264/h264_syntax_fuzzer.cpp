// libFuzzer target for the H.264 syntax CH264Decoder reads itself, without
// libavcodec: the family-4 length header (what lies behind its length, such
// as stray bytes, is cut off), the NAL searches, the SPS and slice-header
// reads and the parameter-set memory. The input is one frame, read as it is
// and, when its length header holds, as the NAL data behind it.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/video/h264/h264_header_memory.h"
#include "app/video/h264/h264_syntax.h"

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// The searches and reads over one Annex B frame; every position found
// lies inside it.
void ReadFrame(const uint8_t* data, size_t size, CH264HeaderMemory& memory)
{
    const NAL_POSITION slice = FindNal(data, size, kNalSlices);
    const NAL_POSITION first = FindNal(data, size, kNalTypes1To8);
    Check(!slice.found || (slice.offset + 4 <= size && (slice.type == 1 || slice.type == 5)));
    Check(!first.found || (first.offset + 4 <= size && first.offset <= (slice.found ? slice.offset : size)));
    int frameNumBits = 4;
    const NAL_POSITION sps = FindNal(data, size, NalMask(7));
    if (sps.found) {
        SPS_FIELDS f;
        if (ParseSps(data + sps.offset + 4, size - sps.offset - 4, f)) {
            Check(f.width >= 1 && f.width <= 16384 && f.height >= 1 && f.height <= 16384);
            Check(f.frameNumBits >= 4 && f.frameNumBits <= 16 && f.profile >= 0 && f.profile <= 255);
            frameNumBits = f.frameNumBits;
        }
    }
    memory.Note(data, size);
    if (slice.found) {
        const uint8_t* header = data + slice.offset + 4;
        const size_t left = size - slice.offset - 4;
        const int frameNum = ReadSliceFrameNum(header, left, frameNumBits);
        Check(frameNum >= -1 && frameNum < (1 << frameNumBits));
        const int bits = memory.FrameNumBitsFor(header, left);
        Check(bits == -1 || (bits >= 4 && bits <= 16));
    }
    static std::vector<uint8_t> sps2, pps2;
    memory.Missing(data, size, sps2, pps2);
    if (!memory.Empty()) {
        STREAM_HEADERS kept;
        memory.Get(kept);
        static CH264HeaderMemory copy;
        copy.Set(kept);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // libFuzzer hands an exact-size copy, so a read past the frame is caught.
    // One memory for every input, cleared first: no input leans on another.
    static CH264HeaderMemory memory;
    memory.Clear();
    ReadFrame(data, size, memory);
    const uint8_t* nal = data;
    size_t length = size;
    if (StripLengthHeader(nal, length)) {
        Check(nal == data + 8 && length + 8 <= size);
        ReadFrame(nal, length, memory);
    }
    return 0;
}
