// libFuzzer target for the splitting of the recorders' multi-stream MPEG-4
// payloads, without libavcodec: the family-2 payload preparation (word
// reversal, prefix skip), the frame head and the sub-stream records, and the
// stream-header notes made from them. Byte 0 of the input: bit 0 takes the
// rest as a family-2 payload of the standard in bits 1-2; else the rest is
// the multi-stream frame itself.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/video/mpeg4/family2_payload.h"
#include "app/video/mpeg4/mpeg4_decoder.h"
#include "app/video/mpeg4/mpeg4_decoders.h"
#include "app/video/mpeg4/multistream_records.h"

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

void SplitFrame(const uint8_t* data, size_t size)
{
    const int type = CMpeg4Decoder::MultiStreamFrameType(data, size);
    Check(type >= -1 && type <= 3);
    for (bool multi : {true, false}) {
        MULTISTREAM_HEAD head;
        if (!ReadMultiStreamHead(data, size, multi, &head))
            continue;
        Check(head.count == 1 || head.count == 2 || head.count == 4);
        MULTISTREAM_RECORD records[4];
        const int n = SplitMultiStream(data, size, head, records);
        Check(n >= 0 && n <= head.count);
        size_t end = 4;
        for (int i = 0; i < n; ++i) {
            const MULTISTREAM_RECORD& r = records[i];
            // In order, 4-byte aligned, each inside the frame.
            Check(r.offset >= end && r.offset % 4 == 0 && r.codedLength > 0);
            Check(r.offset + 8 + r.codedLength <= size);
            end = r.offset + 8 + r.codedLength;
        }
    }
    STREAM_HEADERS headers;
    CMpeg4Decoders::NoteStreamHeaders(2, data, size, headers);
    Check(headers.vol.size() <= 4);
    for (const std::vector<uint8_t>& v : headers.vol)
        Check(v.size() <= MPEG4_MAX_VOL_COPY);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // Exact-size copies, so a read past the frame is caught.
    if ((data[0] & 1) && size > 1) {
        // The payload, with room behind it as the playback buffers have.
        const size_t capacity = size - 1 + (data[0] >> 3 & 7);
        std::vector<uint8_t> payload(capacity);
        std::copy(data + 1, data + size, payload.begin());
        const std::vector<uint8_t> before = payload;
        const FAMILY2_FRAME f = PrepareFamily2Payload(payload.data(), size - 1, capacity, data[0] >> 1 & 3);
        const size_t skipped = static_cast<size_t>(f.data - payload.data());
        Check(f.data >= payload.data() && skipped + f.length <= size - 1);
        const std::vector<uint8_t> frame(f.data, f.data + f.length);
        SplitFrame(frame.data(), frame.size());
        // The reversal undoes itself.
        ReverseWords32(payload.data(), size - 1, capacity);
        Check(payload == before);
        return 0;
    }
    const std::vector<uint8_t> frame(data + 1, data + size);
    SplitFrame(frame.data(), frame.size());
    return 0;
}
