// libFuzzer target: CMjpegDecoder::Decode on arbitrary bytes taken as one
// plain JPEG frame, in every output format.
#include "app/video/mjpeg/mjpeg_decoder.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CMjpegDecoder* decoder = [] {
        av_log_set_level(AV_LOG_QUIET);
        auto* d = new CMjpegDecoder;
        d->Create();
        return d;
    }();
    static std::vector<uint8_t> out(PICTURE_BUFFER_SIZE);
    decoder->SetOutputFormat(static_cast<int>(size % 3));
    decoder->Decode(out.data(), out.size(), data, size);
    return 0;
}
