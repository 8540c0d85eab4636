// A small wrapper over libavcodec's mpeg4 encoder for the clip writer and
// the tests: plain streams with VOL headers, or headerless sub-streams that
// decode after the multi-stream VOL template.
#pragma once

#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

struct MPEG4_ENCODE_OPTIONS {
    int width = 352;
    int height = 288;
    int gopSize = 12;
    int qscale = 4;              // fixed quantiser, 1..31
    bool globalHeader = false;   // VOL in Extradata() instead of the first packet
    bool mpegQuant = false;      // MPEG quantisation (quant_type 1 in the VOL)
};

class CMpeg4StreamEncoder {
public:
    CMpeg4StreamEncoder() = default;
    ~CMpeg4StreamEncoder();
    CMpeg4StreamEncoder(const CMpeg4StreamEncoder&) = delete;
    CMpeg4StreamEncoder& operator=(const CMpeg4StreamEncoder&) = delete;

    bool Open(const MPEG4_ENCODE_OPTIONS& options);
    // Encodes one picture of packed planes (Y w*h, U and V w/2*h/2) into
    // one packet. forceKey makes it an I-VOP.
    bool Encode(const uint8_t* planar, std::vector<uint8_t>* packet, bool forceKey = false, bool* isKey = nullptr);
    const std::vector<uint8_t>& Extradata() const { return m_extradata; }

private:
    AVCodecContext* m_ctx = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    std::vector<uint8_t> m_extradata;
    int64_t m_pts = 0;
};

// The bytes from the last VOP start code on (drops VOS, VOL and GOV headers).
std::vector<uint8_t> StripToVop(const std::vector<uint8_t>& packet);
// The bytes from the first GOV or VOP start code on (drops the VOS, VO, VOL
// and user data before them).
std::vector<uint8_t> StripStreamHeaders(const std::vector<uint8_t>& packet);
