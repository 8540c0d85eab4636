// CMpeg4Decoder: lifecycle, sub-stream links and the stream predicates.
// The two decode paths live in mpeg4_multistream.cpp and mpeg4_plain.cpp.
#include "app/video/mpeg4/mpeg4_decoder.h"

#include <new>
#include <thread>

#include "platform/object_lock.h"
#include "app/video/mpeg4/sub_stream_worker.h"
#include "app/video/mpeg4/mpeg4_bitstream.h"
#include "libs/mervo/mervo.h"
#include "platform/last_error.h"

CMpeg4Decoder::CMpeg4Decoder()
    : m_lock(new (std::nothrow) CObjectLock), m_parallelDecode(std::thread::hardware_concurrency() > 1 ? 1 : 0)
{
    Reset();
}

CMpeg4Decoder::~CMpeg4Decoder()
{
    Destroy();
}

void CMpeg4Decoder::Reset()
{
    m_bridge = nullptr;
    m_outputFormat = 0;
    m_deblock = 1;
    m_standard = 2;
    m_templateDecoded = false;
    m_layout = 3;
    m_lastSequence = -1;
    m_volWidth = 0;
    m_volHeight = 0;
    for (CMpeg4Decoder*& d : m_subStreams)
        d = nullptr;
    m_picture = PICTURE_PLANES{};
    m_knownVol.clear();
}

bool CMpeg4Decoder::Create()
{
    if (!m_lock) {
        SetLastError(DECODE_NO_DECODER);
        return false;
    }
    if (!m_lock->IsValid()) {
        SetLastError(m_lock->GetError());
        return false;
    }
    ObjectLockGuard guard(*m_lock);
    if (m_bridge) {
        SetLastError(DECODE_OK);
        return true;
    }
    m_bridge = ffmpeg4_create_decoder();
    if (!m_bridge) {
        SetLastError(DECODE_NO_DECODER);
        return false;
    }
    m_subStreams[0] = this;
    // Whatever the processor offers: the kernels pick their own variant
    // (scalar ones included) once per process.
    SetLastError(DECODE_OK);
    return true;
}

void CMpeg4Decoder::Destroy()
{
    if (!m_lock)
        return;
    ObjectLockGuard guard(*m_lock);
    ffmpeg4_delete_decoder(m_bridge);
    Reset();
}

bool CMpeg4Decoder::RecreateBridge()
{
    ffmpeg4_delete_decoder(m_bridge);
    m_bridge = ffmpeg4_create_decoder();
    m_picture = PICTURE_PLANES{};
    return m_bridge != nullptr;
}

void CMpeg4Decoder::LinkSubStreams(CMpeg4Decoder* d1, CMpeg4Decoder* d2, CMpeg4Decoder* d3)
{
    if (!m_lock)
        return;
    ObjectLockGuard guard(*m_lock);
    m_subStreams[1] = d1;
    m_subStreams[2] = d2;
    m_subStreams[3] = d3;
    PassDeblock(m_deblock, 0);
}

void CMpeg4Decoder::SetDeblock(int value)
{
    if (!m_lock)
        return;
    ObjectLockGuard guard(*m_lock);
    PassDeblock(value, 0);
}

// Sets this decoder's flag and hands it on: sub-stream 2 gets the same
// value, 1 and 3 get 0. Depth bounds odd link graphs.
void CMpeg4Decoder::PassDeblock(int value, int depth)
{
    m_deblock = value;
    if (depth > 4)
        return;
    const int values[4] = {0, 0, value, 0};
    for (int i = 1; i < 4; ++i) {
        if (m_subStreams[i] && m_subStreams[i] != this)
            m_subStreams[i]->PassDeblock(values[i], depth + 1);
    }
}

bool CMpeg4Decoder::IsIntraVop(const uint8_t* data, size_t length)
{
    return LastVopCodingType(data, length) == 0;
}

bool CMpeg4Decoder::HasVop(const uint8_t* data, size_t length)
{
    return FindLastVop(data, length) >= 0;
}

int CMpeg4Decoder::MultiStreamFrameType(const uint8_t* data, size_t length)
{
    if (!data || length < 4 || data[2] >= 4)
        return -1;
    return data[2];
}

void CMpeg4Decoder::Resync(bool forgetSize)
{
    m_resync = 1;
    if (forgetSize) {
        m_volWidth = 0;
        m_volHeight = 0;
    }
}

void CMpeg4Decoder::Restart()
{
    if (!m_lock)
        return;
    ObjectLockGuard guard(*m_lock);
    ffmpeg4_delete_decoder(m_bridge);
    m_bridge = nullptr;
    m_picture = PICTURE_PLANES{};
    m_standard = 2;
    m_templateDecoded = false;
    m_lastSequence = -1;
    m_layout = 3;
    Resync(true);
}

std::vector<uint8_t> CMpeg4Decoder::KnownVol() const
{
    if (!m_lock)
        return {};
    ObjectLockGuard guard(*m_lock);
    return m_knownVol;
}

void CMpeg4Decoder::SetKnownVol(const std::vector<uint8_t>& vol)
{
    if (!m_lock)
        return;
    ObjectLockGuard guard(*m_lock);
    m_knownVol.clear();
    NoteVol(vol.data(), vol.size());
}

void CMpeg4Decoder::NoteVol(const uint8_t* coded, size_t length)
{
    size_t start = 0, end = 0;
    if (!coded || !FindVolHeaders(coded, length, MPEG4_MAX_VOL_COPY, &start, &end)) {
        // Too long to keep: better no VOL than a stale one.
        if (coded && FindLastVol(coded, length) >= 0)
            m_knownVol.clear();
        return;
    }
    m_knownVol.assign(coded + start, coded + end);
}
