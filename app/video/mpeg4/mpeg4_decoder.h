// CMpeg4Decoder: MPEG-4 Part 2 pictures through the mervo bridge, in the
// recorders' multi-stream form (codec 2) and as plain streams (codec 7).
// The playback thread owns four; the first is the one the dispatch calls.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/picture.h"

class CObjectLock;
class CSubStreamWorker;
struct MERVO_DECODER;
struct SUBSTREAM_TASK;

// Work memory of the multi-stream path: four 352 x 288 planar sub-pictures
// and one 704 x 576 planar composite.
inline constexpr size_t MPEG4_WORK_BUFFER_SIZE = 1216512;

// The longest stream-header copy a decoder keeps (a VOL is some 20 bytes).
inline constexpr size_t MPEG4_MAX_VOL_COPY = 1024;

class CMpeg4Decoder {
public:
    CMpeg4Decoder();
    ~CMpeg4Decoder();
    CMpeg4Decoder(const CMpeg4Decoder&) = delete;
    CMpeg4Decoder& operator=(const CMpeg4Decoder&) = delete;

    bool Create();
    void Destroy();
    // Sub-stream decoders 1 to 3; sub-stream 2 inherits the deblock flag,
    // 1 and 3 get 0 (the high bands are not filtered).
    void LinkSubStreams(CMpeg4Decoder* d1, CMpeg4Decoder* d2, CMpeg4Decoder* d3);
    // Switches the deblocking post-filter, handed on to the links as by
    // LinkSubStreams.
    void SetDeblock(int value);
    // Multi-stream frames: decode (and deblock) the sub-streams on this
    // thread and a worker thread together (the same bytes as in line). On by default when the machine has more
    // than one processor.
    void SetParallelDecode(bool on) { m_parallelDecode = on ? 1 : 0; }
    // 0 Yuy2, 1 Bgr24, 2 Planar420. A plain store.
    void SetOutputFormat(int number) { m_outputFormat = number; }

    // One multi-stream frame into out (a picture buffer of
    // PICTURE_BUFFER_SIZE bytes); work holds MPEG4_WORK_BUFFER_SIZE bytes,
    // 16-byte aligned. Status in the thread's last-error value.
    bool DecodeMultiStream(uint8_t* out, const uint8_t* data, size_t length, uint8_t* work, bool multi);
    int CompositeWidth() const { return m_layout > 0 ? 704 : 352; }
    int CompositeHeight() const { return (m_standard > 0 ? 288 : 240) * (m_layout == 2 ? 2 : 1); }

    // One frame of a plain stream into out; size receives width and height
    // (0, 0 when nothing was decoded). Hints of 0 mean "not announced". A
    // picture that would not fit outCapacity bytes is rejected (-2).
    bool DecodePlain(uint8_t* out, uint32_t size[2], const uint8_t* data, size_t length,
                     int hintWidth, int hintHeight, size_t outCapacity = PICTURE_BUFFER_SIZE);

    static bool IsIntraVop(const uint8_t* data, size_t length);
    static bool HasVop(const uint8_t* data, size_t length);
    // Byte 2 of a multi-stream frame, or -1 when it is 4 or more (or the
    // frame is shorter than its 4-byte head).
    static int MultiStreamFrameType(const uint8_t* data, size_t length);

    // Makes the plain stream wait for an intra VOP; forgetSize also drops
    // the stored VOL size. Takes no lock.
    void Resync(bool forgetSize);
    // Starts over as a new decoder: releases the bridge (the next frame
    // creates one) and forgets the stream; output format, deblocking, links
    // and the known VOL stay.
    void Restart();

    // The known VOL: the last VOL (with the headers that came before it)
    // of a frame or sub-stream record handed to the bridge, whether its
    // picture decoded or not. Every key frame (a plain I-VOP, a multi-stream
    // frame of type 0) starts a new bridge, which gets the known VOL when
    // the frame carries none: a decoder started at a later key frame decodes
    // as one that ran from the start, damage before the key frame or not.
    // Kept across Restart and resync; SetKnownVol with bytes that hold no
    // VOL forgets it. At most MPEG4_MAX_VOL_COPY bytes.
    std::vector<uint8_t> KnownVol() const;
    void SetKnownVol(const std::vector<uint8_t>& vol);

    // For tests.
    int Deblock() const { return m_deblock; }
    int Layout() const { return m_layout; }

private:
    void Reset();
    void PassDeblock(int value, int depth);
    bool RecreateBridge();
    // Decodes one sub-stream record into dst; returns the record length
    // (8 + L) or a status (negative, or 8). The two steps below, under the
    // lock. fresh (a key frame's records) starts the codec anew.
    int DecodeSubStream(uint8_t* dst, int type, const uint8_t* data, size_t length, int standard, bool fresh);
    // The checks that need no decoding: record bounds, synchronisation, the
    // codec set up for the standard (or anew), a VOL of another size.
    int PrepareSubStream(int type, const uint8_t* data, size_t length, int standard, bool fresh);
    // Decoding, copy into dst and deblocking of a prepared record.
    int DecodePreparedSubStream(uint8_t* dst, int type, const uint8_t* data, int standard);
    static void RunTask(SUBSTREAM_TASK& task);
    // The first count sub-streams' decoders, when they are all distinct (so
    // that they may decode on two threads).
    bool DistinctSubStreams(int count) const;
    void ComposeAndConvert(uint8_t* out, uint8_t* work, int count, int h);
    int DecodeMultiStreamLocked(uint8_t* out, const uint8_t* data, size_t length, uint8_t* work, bool multi);
    int DecodePlainLocked(uint8_t* out, uint32_t size[2], const uint8_t* data, size_t length,
                          int hintWidth, int hintHeight, size_t outCapacity);
    void ConvertPlain(uint8_t* out);
    // Keeps the VOL headers of coded bytes about to go to the bridge.
    void NoteVol(const uint8_t* coded, size_t length);
    // A new bridge for a sub-stream: the known VOL when it announces the
    // sub-picture size, else the template.
    void StartSubStreamBridge(int h);

    std::unique_ptr<CObjectLock> m_lock;
    MERVO_DECODER* m_bridge = nullptr;
    std::atomic<int> m_outputFormat{0};
    std::atomic<int> m_deblock{1};
    std::atomic<int> m_parallelDecode;
    std::unique_ptr<CSubStreamWorker> m_worker;  // started with the first parallel frame
    int m_standard = 2;
    bool m_templateDecoded = false;
    int m_layout = 3;
    int m_lastSequence = -1;
    std::atomic<int> m_volWidth{0};
    std::atomic<int> m_volHeight{0};
    std::atomic<int> m_resync{1};
    CMpeg4Decoder* m_subStreams[4] = {};
    PICTURE_PLANES m_picture;
    std::unique_ptr<uint8_t[]> m_scratch;  // de-interlaced luma of the plain path
    std::vector<uint8_t> m_knownVol;
    std::vector<uint8_t> m_joined;  // known VOL plus a frame
    size_t m_scratchSize = 0;
};
