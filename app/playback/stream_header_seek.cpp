// Stream headers for navigation: a decoder that starts at a later key frame
// first gets the headers the clip has shown up to it (a VOL, an SPS/PPS that
// only an earlier key frame carries). Runs on the playback thread.
#include <algorithm>
#include <cstring>
#include <vector>

#include "app/clipfiles/codec_id.h"
#include "app/clipfiles/header_sniff.h"
#include "app/playback/display_thread.h"
#include "app/playback/key_picture.h"

namespace {

// Bytes of an AVI chunk in front of its picture at most, besides the check
// value: kind, codec and length words, information block, variant-1 prefix.
constexpr size_t kAviFieldBytes = 80;
// Key frames tried at most that only looked as if they carried headers.
constexpr int kHeaderTries = 4;

}  // namespace

void CDisplayThread::ForgetStreamHeaders()
{
    m_video->SetStreamHeaders(STREAM_HEADERS{});
    m_headersFrame = -1;
    m_headersAt = STREAM_HEADERS{};
    m_aviHeaderFrames.clear();
    m_aviHeadersListed = false;
}

void CDisplayThread::PrimeStreamHeaders(int64_t key)
{
    // A key frame that carries its own, or a clip that showed none before
    // it (as far as the look at the first bytes tells), leaves the decoders
    // as they are.
    int64_t at = key >= 0 ? m_index.HeaderFrameAtOrBefore(uint64_t(key)) : -1;
    if (at < 0 || at == key)
        return;
    // The headers of the last earlier key frame that carries any; one that
    // only looked as if it did sends the search further back. Without any,
    // the decoders keep what they had.
    STREAM_HEADERS held;
    m_video->GetStreamHeaders(held);
    for (int tries = 0; at >= 0 && at != m_headersFrame && tries < kHeaderTries; ++tries) {
        STREAM_HEADERS found;
        if (ReadHeadersAt(at, &found) && !found.Empty()) {
            m_headersFrame = at;
            m_headersAt = std::move(found);
            break;
        }
        at = at > 0 ? m_index.HeaderFrameAtOrBefore(uint64_t(at - 1)) : -1;
    }
    m_video->SetStreamHeaders(at >= 0 && at == m_headersFrame ? m_headersAt : held);
}

bool CDisplayThread::ReadHeadersAt(int64_t frame, STREAM_HEADERS* headers)
{
    uint64_t record = 0, offset = 0;
    if (!m_index.VideoRecord(uint64_t(frame), &record) || !m_index.PositionAfter(record, &offset))
        return false;
    bool ok;
    {
        std::lock_guard<std::recursive_mutex> lk(m_fileLock);
        ok = m_reader->SeekToOffset(offset);
        m_reader->SetRecordIndex(uint32_t(record));
    }
    if (ok) {
        const QueuedRecordPtr r = NextVideoRecord();
        ok = r != nullptr;
        if (ok) {
            m_video->SetStreamHeaders(STREAM_HEADERS{});
            DecodeForHeaders(r->rec);
            m_video->GetStreamHeaders(*headers);
        }
    }
    // The key frame is read and decoded as straight after a reset (the
    // queue is drained here: navigation counts as a step in progress).
    while (m_ctx.queue->TakeVideo()) {
    }
    while (m_ctx.queue->TakeAudio()) {
    }
    {
        std::lock_guard<std::recursive_mutex> lk(m_fileLock);
        m_reader->Reset();
    }
    m_decodingStarted = 0;
    m_video->Resync(0);
    return ok;
}

void CDisplayThread::DecodeForHeaders(const FRAME_RECORD& record)
{
    const uint32_t length = std::min<uint32_t>(record.payloadLength, PICTURE_BUFFER_SIZE - 64);
    const size_t coded = std::min<size_t>(record.header.codedLength, PICTURE_BUFFER_SIZE - 64);
    const size_t clean = std::min<size_t>(std::max<size_t>(length, coded) + 64, PICTURE_BUFFER_SIZE);
    std::memcpy(m_payloadBuffer.get(), record.payload, length);
    std::memset(m_payloadBuffer.get() + length, 0, clean - length);
    const int codec = PayloadCodec(record.header.codecName, record.family);
    const PREPARED_FRAME frame = m_video->PrepareExportFrame(codec, record.header, m_payloadBuffer.get(), coded);
    if (!frame.key)
        return;
    std::lock_guard<std::recursive_mutex> lk(m_fileLock);
    PICTURE_SIZE size;
    m_video->DecodeVideoFrame(m_fallbackBuffer.get(), m_renderBuffer.get(), frame.data, frame.length, codec, &size,
                              frame.hintWidth, frame.hintHeight);
}

void CDisplayThread::ListAviHeaderFrames()
{
    // The first bytes of every chunk through the file's index: the chunk's
    // fields, check value and the start of its picture.
    m_aviHeaderFrames.clear();
    const int64_t total = m_ctx.window->m_nTotalFrames.load();
    const int variant = m_aviVariant.load();
    const uint32_t checkBlockSize = m_aviCheckBlockSize.load();
    const size_t want = kAviFieldBytes + std::min<size_t>(checkBlockSize, 1u << 16) + kHeaderSniffBytes;
    std::vector<uint8_t> buffer(want + 64);
    uint8_t* prefix = buffer.data();
    for (int64_t f = 0; f < total; ++f) {
        size_t got = want;
        {
            std::lock_guard<std::recursive_mutex> lk(m_fileLock);
            if (!m_avi.ReadFramePrefix(uint32_t(f), prefix, &got))
                continue;
        }
        std::memset(prefix + got, 0, 64);
        AVI_PREPARED_FRAME chunk;
        if (PrepareAviFrame(prefix, got, variant, checkBlockSize, false, &chunk) == AviFramePrep::Ready &&
            IsKeyPicture(chunk.codec, chunk.picture, chunk.length) &&
            MayCarryStreamHeaders(chunk.picture, chunk.length))
            m_aviHeaderFrames.push_back(uint32_t(f));
    }
    m_aviHeadersListed = true;
}

int64_t CDisplayThread::AviHeaderFrameAtOrBefore(int64_t key)
{
    if (!m_aviHeadersListed)
        ListAviHeaderFrames();
    auto it = std::upper_bound(m_aviHeaderFrames.begin(), m_aviHeaderFrames.end(), uint64_t(key));
    return it == m_aviHeaderFrames.begin() ? -1 : int64_t(*--it);
}

void CDisplayThread::PrimeAviStreamHeaders(int64_t key)
{
    const int64_t at = key >= 0 ? AviHeaderFrameAtOrBefore(key) : -1;
    if (at < 0 || at == key)
        return;
    if (at != m_headersFrame) {
        m_video->SetStreamHeaders(STREAM_HEADERS{});
        SeekAvi(uint32_t(at));
        ShowAviFrame(false, -1);
        m_video->Resync(0);
        m_headersFrame = at;
        m_video->GetStreamHeaders(m_headersAt);
    }
    m_video->SetStreamHeaders(m_headersAt);
}
