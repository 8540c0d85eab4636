// CVideoDecoders: the playback thread's video decoders with their dispatch:
// the H.264 decoder (codecs 4, 5, 6), the MPEG-4 decoders (codecs 2 and 7),
// Motion JPEG (8), and the paths of the other codings as they join. Prepares
// export frames the way the export step does and picks every decoder's
// output format at once.
#pragma once

#include <atomic>
#include <memory>

#include "app/video/decode_dispatch.h"
#include "app/video/h264/h264_decode_path.h"
#include "app/video/h264/h264_decoder.h"
#include "app/video/mpeg4/mpeg4_decoders.h"
#include "app/video/mjpeg/mjpeg_decoder.h"
#include "app/video/mjpeg/mjpeg_path.h"
#include "app/video/video_frame_decoder.h"

class CVideoDecoders : public CVideoFrameDecoder {
public:
    // Creates the bridge decoders and registers every path; h264Bridge: an
    // H.264 bridge from CH264Decoder::ReleaseBridge to take instead of a new one.
    explicit CVideoDecoders(HEXAVO_HANDLE h264Bridge = nullptr);
    ~CVideoDecoders() override;
    CVideoDecoders(const CVideoDecoders&) = delete;
    CVideoDecoders& operator=(const CVideoDecoders&) = delete;

    // Yuy2 pictures go to the render buffer, Bgr24 pictures to the fallback
    // buffer (as while the drawing fallback is in use), Planar420 pictures
    // (tools only) to the render buffer.
    void SelectFormat(PictureFormat format);
    PictureFormat SelectedFormat() const { return m_format.load(); }
    // True when pictures go to the fallback buffer.
    bool FallbackSelected() const { return m_fallback.load() == 1; }

    PREPARED_FRAME PrepareExportFrame(int codec, const FRAME_HEADER& header, uint8_t* payload,
                                      size_t length) override;
    uint32_t DecodeVideoFrame(uint8_t* fallbackBuffer, uint8_t* renderBuffer,
                              const uint8_t* data, size_t length, int codec, PICTURE_SIZE* size,
                              int hintWidth, int hintHeight) override;
    void SetFallbackFormats(bool fallback) override;
    void Resync(int mode) override;
    void GetStreamHeaders(STREAM_HEADERS& into) const override;
    void SetStreamHeaders(const STREAM_HEADERS& headers) override;

    CH264Decoder& H264() { return m_h264; }
    CMpeg4Decoders& Mpeg4() { return m_mpeg4; }
    CMjpegDecoder& Mjpeg() { return m_mjpeg; }

private:
    std::atomic<int> m_fallback{0};
    std::atomic<PictureFormat> m_format{PictureFormat::Yuy2};
    CVideoDecodeDispatch m_dispatch;
    CH264Decoder m_h264;
    CH264DecodePath m_h264Path;
    CMpeg4Decoders m_mpeg4;
    CMjpegDecoder m_mjpeg;
    CMjpegDecodePath m_mjpegPath{m_mjpeg};
};

std::unique_ptr<CVideoFrameDecoder> CreateVideoDecoders();
