// libFuzzer target for the Motion JPEG header reads, without libavcodec:
// the frame size a JPEG's SOF announces (the input taken as a frame), and
// the RTP/JPEG headers with the frame rebuilt from them (the input taken as
// a payload), whose SOF must give back the header's size.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/video/mjpeg/jpeg_frame_size.h"
#include "app/video/mjpeg/rtp_jpeg_header.h"
#include "libs/jalvo/rtp_frame.h"

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    // An exact-size copy, so a read past the input is caught.
    const std::vector<uint8_t> data(input, input + size);
    int width = -1, height = -1;
    if (ReadJpegFrameSize(data.data(), size, &width, &height))
        Check(width >= 0 && width <= 0xFFFF && height >= 0 && height <= 0xFFFF);

    RTP_JPEG_HEADER header;
    if (!ReadRtpJpegHeader(data.data(), size, &header))
        return 0;
    Check(header.headerSize <= size && header.width <= 255 * 8 && header.height <= 255 * 8);
    RTP_FRAME_PARAMS params;
    params.q = header.q;
    params.width = header.width;
    params.height = header.height;
    params.restartInterval = header.restartInterval > 0 ? header.restartInterval : 0;
    params.length = size - header.headerSize;
    params.scan = params.length ? data.data() + header.headerSize : nullptr;
    std::vector<uint8_t> frame(RtpFrameCapacity(params.length));
    const size_t built = BuildRtpFrame(params, frame.data(), frame.size());
    Check(built <= frame.size());
    if (built == 0) {
        // Only the in-band tables of q >= 128 can be refused.
        Check(header.q >= 128);
        return 0;
    }
    frame.resize(built);
    Check(frame[0] == 0xFF && frame[1] == 0xD8 && frame[built - 2] == 0xFF && frame[built - 1] == 0xD9);
    Check(ReadJpegFrameSize(frame.data(), built, &width, &height) && width == header.width &&
          height == header.height);
    return 0;
}
