// CMpeg4Decoders: the playback thread's four MPEG-4 decoders, created and
// linked as the thread does at its start, with the dispatch paths for
// codecs 2 and 7 and the export-frame preparation.
#pragma once

#include "app/video/decode_dispatch.h"
#include "common/stream_headers.h"
#include "app/video/mpeg4/mpeg4_decoder.h"
#include "app/video/mpeg4/mpeg4_paths.h"
#include "app/video/mpeg4/mpeg4_prepare.h"

class CMpeg4Decoders {
public:
    // Create on each decoder (results not checked), then the links.
    CMpeg4Decoders();

    // Codec 2 to the multi-stream path, codec 7 to the plain path.
    void RegisterWith(CVideoDecodeDispatch& dispatch);
    // 0 Yuy2, 1 Bgr24, 2 Planar420, on the decoder the dispatch calls.
    void SetOutputFormat(int number) { m_decoders[0].SetOutputFormat(number); }
    PREPARED_FRAME Prepare(int codec, const FRAME_HEADER& header, uint8_t* payload, size_t codedLength,
                           size_t capacity = PICTURE_BUFFER_SIZE)
    {
        return PrepareMpeg4ExportFrame(codec, header, payload, codedLength, capacity);
    }
    void Resync(bool forgetSize) { m_decoders[0].Resync(forgetSize); }
    // The known VOL of each sub-stream (index 0 also for a plain stream):
    // into.vol holds one entry per decoder up to the last that knows one;
    // the H.264 fields are left alone.
    void GetStreamHeaders(STREAM_HEADERS& into) const;
    // Replaces the known VOLs (entries missing or empty forget them; a new
    // clip gets an empty record). A header that holds no VOL is ignored.
    void SetStreamHeaders(const STREAM_HEADERS& headers);
    CMpeg4Decoder& First() { return m_decoders[0]; }
    CMpeg4Decoder& Decoder(int i) { return m_decoders[i & 3]; }

private:
    CMpeg4Decoder m_decoders[4];
    CMpeg4MultiStreamPath m_multi{m_decoders[0]};
    CMpeg4PlainPath m_plain{m_decoders[0]};
};
