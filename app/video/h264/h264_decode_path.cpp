// The H.264 path of DecodeVideoFrame: stuffing by codec id, the slice
// pre-check of plain Annex B frames, then CH264Decoder::Decode.
#include "app/video/h264/h264_decode_path.h"

uint32_t CH264DecodePath::DecodeFrame(const VIDEO_FRAME_REQUEST& request, PICTURE_SIZE& size)
{
    const int stuffing = request.codec == 4 ? 1 : 0;
    if (m_decoder.GetStuffing() != stuffing)
        m_decoder.SetStuffing(stuffing);
    if (stuffing == 0 && !m_decoder.HasSlice(request.data, request.length))
        return 0;
    uint32_t decoded[2] = {0, 0};
    const bool ok = m_decoder.Decode(1, request.out, request.outCapacity, decoded, request.data,
                                     request.length, true);
    size.width = decoded[0];
    size.height = decoded[1];
    return ok ? 1 : 0;
}

void CH264DecodePath::RegisterWith(CVideoDecodeDispatch& dispatch)
{
    for (int codec : {4, 5, 6})
        dispatch.RegisterPath(codec, this);
}
