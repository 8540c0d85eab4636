// Head and record bounds of multi-stream frames.
#include "app/video/mpeg4/multistream_records.h"

namespace {

constexpr size_t kRecordHeader = 8;
constexpr uint32_t kMaxCoded = 0x7FFFFFF0u;

uint32_t ReadLe32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

int ReadLe16(const uint8_t* p)
{
    return p[0] | (p[1] << 8);
}

size_t Align4(size_t v)
{
    return (v + 3) & ~static_cast<size_t>(3);
}

}  // namespace

bool ReadMultiStreamHead(const uint8_t* data, size_t length, bool multi, MULTISTREAM_HEAD* head)
{
    if (!data || length < 4 || data[0] > 2 || data[1] > 2)
        return false;
    head->standard = data[0];
    head->count = multi ? 1 << data[1] : 1;
    head->type = data[2];
    head->typed = data[3];
    return true;
}

bool ReadSubStreamRecord(const uint8_t* data, size_t length, MULTISTREAM_RECORD* record)
{
    if (!data || length <= kRecordHeader)
        return false;
    const uint32_t coded = ReadLe32(data);
    if (coded == 0 || coded > kMaxCoded || uint64_t{coded} + kRecordHeader > length)
        return false;
    record->codedLength = coded;
    record->sequence = ReadLe16(data + 4);
    record->reference = ReadLe16(data + 6);
    return true;
}

int SplitMultiStream(const uint8_t* data, size_t length, const MULTISTREAM_HEAD& head, MULTISTREAM_RECORD records[4])
{
    const int count = head.count < 4 ? head.count : 4;
    size_t offset = 4;
    for (int i = 0; i < count; ++i) {
        if (offset >= length)
            return i;
        MULTISTREAM_RECORD r;
        if (!ReadSubStreamRecord(data + offset, length - offset, &r))
            return i;
        r.offset = offset;
        records[i] = r;
        offset += Align4(kRecordHeader + r.codedLength);
    }
    return count;
}
