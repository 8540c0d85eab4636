// The four MPEG-4 decoders of the playback thread and their registration.
#include "app/video/mpeg4/mpeg4_decoders.h"

#include "app/video/mpeg4/mpeg4_bitstream.h"
#include "app/video/mpeg4/multistream_records.h"

namespace {

// The decoder's note of one VOL-carrying stretch into slot.
void NoteInto(const uint8_t* coded, size_t length, std::vector<uint8_t>& slot)
{
    size_t start = 0, end = 0;
    if (FindVolHeaders(coded, length, MPEG4_MAX_VOL_COPY, &start, &end))
        slot.assign(coded + start, coded + end);
    else if (FindLastVol(coded, length) >= 0)
        slot.clear();
}

}  // namespace

CMpeg4Decoders::CMpeg4Decoders()
{
    for (CMpeg4Decoder& d : m_decoders)
        d.Create();
    m_decoders[0].LinkSubStreams(&m_decoders[1], &m_decoders[2], &m_decoders[3]);
}

void CMpeg4Decoders::RegisterWith(CVideoDecodeDispatch& dispatch)
{
    dispatch.RegisterPath(2, &m_multi);
    dispatch.RegisterPath(7, &m_plain);
}

void CMpeg4Decoders::GetStreamHeaders(STREAM_HEADERS& into) const
{
    into.vol.clear();
    for (int i = 0; i < 4; ++i) {
        std::vector<uint8_t> vol = m_decoders[i].KnownVol();
        if (vol.empty())
            continue;
        into.vol.resize(static_cast<size_t>(i) + 1);
        into.vol[static_cast<size_t>(i)] = std::move(vol);
    }
}

void CMpeg4Decoders::SetStreamHeaders(const STREAM_HEADERS& headers)
{
    for (size_t i = 0; i < 4; ++i)
        m_decoders[i].SetKnownVol(i < headers.vol.size() ? headers.vol[i] : std::vector<uint8_t>{});
}

void CMpeg4Decoders::NoteStreamHeaders(int codec, const uint8_t* data, size_t length, STREAM_HEADERS& headers)
{
    if (!data)
        return;
    auto slot = [&](size_t i) -> std::vector<uint8_t>& {
        if (headers.vol.size() <= i)
            headers.vol.resize(i + 1);
        return headers.vol[i];
    };
    if (codec == 7) {
        // As the plain path: a VOP, a VOL whose size parses and fits.
        int width = 0, height = 0;
        const long vol = FindLastVol(data, length);
        if (vol < 0 || FindLastVop(data, length) < 0 || length > 0x7FFFFFF0u ||
            !ParseVolSize(data + vol, length - vol, &width, &height) ||
            static_cast<size_t>(width) * static_cast<size_t>(height) * 3 > PICTURE_BUFFER_SIZE)
            return;
        NoteInto(data, length, slot(0));
        return;
    }
    MULTISTREAM_HEAD head;
    if (codec != 2 || !ReadMultiStreamHead(data, length, true, &head))
        return;
    // As the multi-stream path: records in order up to the first that fails
    // its bounds or announces a VOL of another size.
    const int h = head.standard > 0 ? 288 : 240;
    MULTISTREAM_RECORD records[4];
    const int count = SplitMultiStream(data, length, head, records);
    for (int i = 0; i < count; ++i) {
        const uint8_t* coded = data + records[i].offset + 8;
        const size_t codedLength = records[i].codedLength;
        const long vol = FindLastVol(coded, codedLength);
        int width = 0, height = 0;
        if (vol >= 0 && ParseVolSize(coded + vol, codedLength - static_cast<size_t>(vol), &width, &height) &&
            (width != 352 || height != h))
            return;
        if (vol >= 0)
            NoteInto(coded, codedLength, slot(static_cast<size_t>(i)));
    }
}
