// The four MPEG-4 decoders of the playback thread and their registration.
#include "app/video/mpeg4/mpeg4_decoders.h"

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
