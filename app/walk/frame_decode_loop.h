// CFrameDecodeLoop: decodes the video records of a clip in file order the
// way the export step prepares them: codec from the header's name or the
// family, the H.264 stuffing switch, waiting for the first key frame, then
// DecodeVideoFrame in the chosen format. AVI frame chunks go as the AVI
// step takes them (every chunk decoded, no key-frame wait). Used by
// framemd5 and info.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "app/clipfiles/avi_frame.h"
#include "app/clipfiles/frame_header.h"
#include "app/video/decode_dispatch.h"
#include "app/video/video_decoders.h"
#include "common/picture.h"
#include "common/zeroed_buffer.h"

// What became of one video record.
enum class FrameOutcome {
    Decoded,   // a picture is in Picture()
    Waiting,   // no key frame yet since the start or the last failure
    Failed,    // DecodeVideoFrame returned 0
    NoPicture, // an AVI chunk with nothing to decode
};

class CFrameDecodeLoop {
public:
    explicit CFrameDecodeLoop(PictureFormat format);
    ~CFrameDecodeLoop();
    CFrameDecodeLoop(const CFrameDecodeLoop&) = delete;
    CFrameDecodeLoop& operator=(const CFrameDecodeLoop&) = delete;

    // Starts afresh, as a new loop would: new decoders without stream
    // headers, waiting for a key frame; the buffers are kept.
    void Restart();
    // Starts afresh as Restart does, but hands the H.264 bridge decoder on,
    // reset, instead of making a new one (saving its set-up and its picture
    // pool). Only when every record decoded since the last start was clean
    // (decoded, and none damaged): the next IDR then decodes as in a new
    // loop; a bridge that saw a broken slice may not.
    void RestartKeepingBridge();

    FrameOutcome DecodeRecord(const FRAME_RECORD& record);
    // Decodes a record in new decoders only for the stream headers it
    // carries (its picture is dropped), then starts afresh with them: a
    // range or a group that starts at a later key frame decodes as it does
    // after that record in the whole clip. Returns the headers.
    STREAM_HEADERS TakeStreamHeaders(const FRAME_RECORD& record);
    // The headers the decoders hold; Set replaces them (after a Restart,
    // for the key frame to come).
    STREAM_HEADERS GetStreamHeaders() const;
    void SetStreamHeaders(const STREAM_HEADERS& headers) { m_decoders->SetStreamHeaders(headers); }
    // chunk holds size bytes and 64 zero bytes after them; it is prepared
    // in place. No check values are compared (the check is off by default).
    FrameOutcome DecodeAviChunk(uint8_t* chunk, size_t size, int variant, uint32_t checkBlockSize);
    // The information block of the last AVI chunk, when it had one.
    const AVI_FRAME_INFO* LastAviInfo() const { return m_aviHasInfo ? &m_aviInfo : nullptr; }

    // The last decoded picture: PictureBytes(format, width, height) bytes.
    const uint8_t* Picture() const;
    size_t PictureSize() const;
    uint32_t Width() const { return m_size.width; }
    uint32_t Height() const { return m_size.height; }
    PictureFormat Format() const { return m_format; }

    // The codec id playback uses for a record.
    static int CodecOf(const FRAME_RECORD& record);

private:
    void Start(HEXAVO_HANDLE h264Bridge);

    PictureFormat m_format;
    std::unique_ptr<CVideoDecoders> m_decoders;
    ZeroedBuffer m_payload;   // PICTURE_BUFFER_SIZE, as playback's payload buffer
    ZeroedBuffer m_render;    // Yuy2 and Planar420 pictures
    ZeroedBuffer m_fallback;  // Bgr24 pictures
    bool m_started = false;
    bool m_aviHasInfo = false;
    AVI_FRAME_INFO m_aviInfo;
    PICTURE_SIZE m_size;
};
