// libFuzzer target: CMjpegDecoder::DecodeRtp on arbitrary bytes taken as an
// RTP/JPEG payload (header, optional restart and table headers, scan).
#include "app/video/mjpeg/mjpeg_decoder.h"

extern "C" {
#include <libavutil/log.h>
}

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CMjpegDecoder* decoder = [] {
        av_log_set_level(AV_LOG_QUIET);
        auto* d = new CMjpegDecoder;
        d->Create();
        d->SetOutputFormat(CMjpegDecoder::FORMAT_YUY2);
        return d;
    }();
    static std::vector<uint8_t> out(PICTURE_BUFFER_SIZE);
    if (size > INT_MAX)
        return 0;
    decoder->DecodeRtp(out.data(), data, static_cast<int>(size));
    return 0;
}
