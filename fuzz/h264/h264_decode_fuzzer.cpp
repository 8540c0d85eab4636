// libFuzzer target for CH264Decoder: the input is a run of frames, each
// prefixed with a 16-bit length; the first byte picks the stuffing setting,
// the frame-number check and the output format; bit 7 moves the frames of
// the input's second half to another stream number. One decoder serves
// every input: Restart before each input makes it wait for a key frame and
// frees the pictures (so that what an input allocated is freed within it:
// libFuzzer's leak check re-runs every input that ends with more
// allocations than frees), and the stream headers it kept are cleared, so
// no input leans on an earlier one's SPS or PPS. The first key frame of an
// input gets a new bridge when the last one decoded anything.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "app/video/h264/h264_decoder.h"

// A D1 picture's capacity: an SPS announcing more is refused up front (the
// same check as at full size), so no input costs a huge concealment.
constexpr size_t kCapacity = 720 * 576 * 3;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::unique_ptr<uint8_t[]> out(new uint8_t[kCapacity]);
    static CH264Decoder* decoder = [] {
        av_log_set_level(AV_LOG_QUIET);
        auto* d = new CH264Decoder;
        d->Create();
        return d;
    }();
    if (size < 1)
        return 0;
    const uint8_t flags = data[0];
    decoder->Restart();
    decoder->SetStreamHeaders(STREAM_HEADERS{});
    decoder->SetStuffing(flags & 1);
    decoder->SetOutputFormat((flags >> 2) % 3);
    const bool check = (flags & 2) != 0;

    size_t pos = 1;
    while (pos < size) {
        size_t length = size - pos;
        if (length >= 2) {
            length = std::min<size_t>(length - 2, size_t{data[pos]} << 8 | data[pos + 1]);
            pos += 2;
        }
        const int streamNumber = (flags & 0x80) && pos > size / 2 ? 2 : 1;
        // An exact-size copy, so a read past the frame is caught.
        std::vector<uint8_t> frame(data + pos, data + pos + length);
        pos += length;
        decoder->IsKeyFrame(frame.data(), frame.size());
        decoder->HasSlice(frame.data(), frame.size());
        uint32_t pictureSize[2];
        decoder->Decode(streamNumber, out.get(), kCapacity, pictureSize, frame.data(), frame.size(), check);
    }
    decoder->Restart();
    return 0;
}
