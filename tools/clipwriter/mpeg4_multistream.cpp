// Family-2 multi-stream frame building for the clip writer.
#include "tools/clipwriter/mpeg4_multistream.h"

#include <algorithm>
#include <cstring>

#include "app/video/mpeg4/family2_payload.h"

namespace {

uint8_t Clamp255(int v)
{
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// Splits rows of a plane (stride pitch, rows of width) into packed bands.
void SplitPlane(const uint8_t* src, int pitch, int width, int rows, uint8_t* low, uint8_t* high)
{
    for (int r = 0; r < rows; ++r)
        SplitBandRow(src + static_cast<size_t>(r) * pitch, width, low + r * (width / 2), high + r * (width / 2));
}

void PutLe(std::vector<uint8_t>& v, uint32_t x, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

}  // namespace

void SplitBandRow(const uint8_t* x, int width, uint8_t* low, uint8_t* high)
{
    const int n = width / 2;
    auto even = [&](int i) { return static_cast<int>(x[2 * std::min(i, n - 1)]); };
    for (int i = 0; i < n; ++i) {
        const int predicted = (even(i) + even(i + 1) + 1) >> 1;
        high[i] = Clamp255((x[2 * i + 1] - predicted + 256) >> 1);
    }
    for (int i = 0; i < n; ++i) {
        const int hPrev = high[i > 0 ? i - 1 : 0];
        low[i] = Clamp255(even(i) - 128 + ((hPrev + high[i] + 2) >> 1));
    }
}

void SplitSubPictures(const uint8_t* picture, int count, int h, std::vector<uint8_t> sub[4])
{
    const size_t subLuma = static_cast<size_t>(352) * h;
    for (int i = 0; i < count; ++i)
        sub[i].assign(subLuma * 3 / 2, 0);
    if (count == 1) {
        std::memcpy(sub[0].data(), picture, subLuma * 3 / 2);
        return;
    }
    const int height = count == 4 ? 2 * h : h;
    const size_t luma = static_cast<size_t>(704) * height;
    const uint8_t* planes[3] = {picture, picture + luma, picture + luma + luma / 4};
    const int fields = count / 2;
    for (int f = 0; f < fields; ++f) {
        uint8_t* low = sub[2 * f].data();
        uint8_t* high = sub[2 * f + 1].data();
        // Field f takes every fields-th row starting at row f.
        SplitPlane(planes[0] + 704 * f, 704 * fields, 704, h, low, high);
        SplitPlane(planes[1] + 352 * f, 352 * fields, 352, h / 2, low + subLuma, high + subLuma);
        SplitPlane(planes[2] + 352 * f, 352 * fields, 352, h / 2, low + subLuma * 5 / 4, high + subLuma * 5 / 4);
    }
}

std::vector<uint8_t> PackMultiStreamFrame(int standard, int log2Count, int frameType, int typedCount,
                                          const SUBSTREAM_RECORD* records, int count)
{
    std::vector<uint8_t> frame;
    size_t total = 4;
    for (int i = 0; i < count; ++i)
        total += 12 + records[i].vop.size();
    frame.reserve(total);
    for (int b : {standard, log2Count, frameType, typedCount})
        frame.push_back(static_cast<uint8_t>(b));
    for (int i = 0; i < count; ++i) {
        while (frame.size() % 4)
            frame.push_back(0);
        PutLe(frame, static_cast<uint32_t>(records[i].vop.size()), 4);
        PutLe(frame, static_cast<uint32_t>(records[i].sequence), 2);
        PutLe(frame, static_cast<uint32_t>(records[i].reference), 2);
        frame.insert(frame.end(), records[i].vop.begin(), records[i].vop.end());
    }
    return frame;
}

bool CMultiStreamEncoder::Open(int standard, int count, int gopSize, int qscale, bool headersOnce)
{
    if (count != 1 && count != 2 && count != 4)
        return false;
    m_standard = standard;
    m_count = count;
    m_h = standard > 0 ? 288 : 240;
    m_gop = gopSize > 0 ? gopSize : 1;
    m_frames = 0;
    m_headersOnce = headersOnce;
    MPEG4_ENCODE_OPTIONS o;
    o.width = 352;
    o.height = m_h;
    o.gopSize = 600;  // key frames are forced, all sub-streams at once
    o.qscale = qscale;
    o.globalHeader = true;
    o.mpegQuant = headersOnce;
    for (int i = 0; i < count; ++i) {
        m_encoders[i] = std::make_unique<CMpeg4StreamEncoder>();
        if (!m_encoders[i]->Open(o))
            return false;
        m_records[i] = SUBSTREAM_RECORD{};
    }
    return true;
}

bool CMultiStreamEncoder::EncodeFrame(const uint8_t* picture, std::vector<uint8_t>* frame, bool* isKey)
{
    const bool key = m_frames % m_gop == 0;
    SplitSubPictures(picture, m_count, m_h, m_subs);
    for (int i = 0; i < m_count; ++i) {
        std::vector<uint8_t> packet;
        if (!m_encoders[i]->Encode(m_subs[i].data(), &packet, key))
            return false;
        SUBSTREAM_RECORD& r = m_records[i];
        r.reference = r.sequence;
        r.sequence = m_frames & 0xFFFF;
        r.vop = StripToVop(packet);
        if (r.vop.empty())
            return false;
        if (m_headersOnce && m_frames == 0) {
            const std::vector<uint8_t>& vol = m_encoders[i]->Extradata();
            r.vop.insert(r.vop.begin(), vol.begin(), vol.end());
        }
    }
    const int log2Count = m_count == 4 ? 2 : m_count == 2 ? 1 : 0;
    *frame = PackMultiStreamFrame(m_standard, log2Count, key ? 0 : 1, m_count, m_records, m_count);
    if (isKey)
        *isKey = key;
    ++m_frames;
    return true;
}

std::vector<uint8_t> MakeFamily2Payload(const std::vector<uint8_t>& frame, int videoStandard)
{
    std::vector<uint8_t> payload(Family2PrefixSize(videoStandard), 0);
    payload.insert(payload.end(), frame.begin(), frame.end());
    while (payload.size() % 4)
        payload.push_back(0);
    ReverseWords32(payload.data(), payload.size(), payload.size());
    return payload;
}
