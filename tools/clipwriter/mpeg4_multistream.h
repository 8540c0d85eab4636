// Family-2 multi-stream frames for the clip writer: splits a picture into
// the 352-wide sub-pictures the decoder composes (forward lifting step, and
// the two fields for four sub-streams), encodes each sub-stream and packs
// the frame with its sequence and reference numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "tools/clipwriter/mpeg4_encode.h"

// Forward of the band composition: one row x of width samples into a low
// and a high band of width/2 samples each.
void SplitBandRow(const uint8_t* x, int width, uint8_t* low, uint8_t* high);

// Splits a planar 4:2:0 picture (packed rows; 352 x h, 704 x h or 704 x 2h
// for 1, 2 or 4 sub-streams) into count planar 352 x h sub-pictures.
void SplitSubPictures(const uint8_t* picture, int count, int h, std::vector<uint8_t> sub[4]);

struct SUBSTREAM_RECORD {
    std::vector<uint8_t> vop;  // one VOP without VOL
    int sequence = 0;
    int reference = 0;
};

// Frame head (standard, log2 of the count, frame type, typed count) and the
// 4-aligned sub-stream records.
std::vector<uint8_t> PackMultiStreamFrame(int standard, int log2Count, int frameType, int typedCount,
                                          const SUBSTREAM_RECORD* records, int count);

// Encodes pictures into multi-stream frames of 1, 2 or 4 sub-streams.
class CMultiStreamEncoder {
public:
    // standard 0 NTSC (sub-pictures 352 x 240), 1 PAL (352 x 288).
    // headersOnce: the first frame's records carry a VOL of their own (MPEG
    // quantisation, which the decoder's template does not announce), later
    // records none, as some recorders write them.
    bool Open(int standard, int count, int gopSize, int qscale, bool headersOnce = false);
    // One planar picture (sizes as for SplitSubPictures) into one frame.
    // The frame type is 0 for key frames and 1 otherwise.
    bool EncodeFrame(const uint8_t* picture, std::vector<uint8_t>* frame, bool* isKey = nullptr);
    // The last sub-stream records, for tests that build frames by hand.
    const SUBSTREAM_RECORD* Records() const { return m_records; }
    int SubHeight() const { return m_h; }
    int Width() const { return m_count == 1 ? 352 : 704; }
    int Height() const { return m_count == 4 ? 2 * m_h : m_h; }

private:
    int m_standard = 0;
    int m_count = 1;
    int m_h = 240;
    int m_gop = 12;
    int m_frames = 0;
    bool m_headersOnce = false;
    std::unique_ptr<CMpeg4StreamEncoder> m_encoders[4];
    SUBSTREAM_RECORD m_records[4];
    std::vector<uint8_t> m_subs[4];
};

// The 32-bit word reversal and prefix of a family-2 payload: prefix bytes
// (48 NTSC, 56 PAL; zero), the frame, padding to a multiple of 4, reversed.
std::vector<uint8_t> MakeFamily2Payload(const std::vector<uint8_t>& frame, int videoStandard);
