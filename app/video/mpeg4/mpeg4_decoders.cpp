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
