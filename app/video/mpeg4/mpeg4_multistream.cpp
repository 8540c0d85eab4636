// The recorders' multi-stream form: one, two or four 352-wide sub-pictures
// per frame, decoded each on its own sub-stream decoder, then band-composed,
// de-interlaced and converted into the output picture.
#include <atomic>
#include <cstring>

#include "platform/object_lock.h"
#include "app/video/mpeg4/mpeg4_bitstream.h"
#include "app/video/mpeg4/mpeg4_decoder.h"
#include "app/video/mpeg4/multistream_records.h"
#include "app/video/mpeg4/sub_stream_worker.h"
#include "app/video/kernels/kernels.h"
#include "libs/mervo/mervo.h"
#include "platform/last_error.h"

namespace {

constexpr int kSubWidth = 352;
// A sub-stream decode returns the record length (8 + L, L > 0) or a status:
// a negative one or DECODE_NO_DECODER.
constexpr int kMinRecordLength = 9;

uint32_t ReadLe32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

int ReadLe16(const uint8_t* p)
{
    return p[0] | (p[1] << 8);
}

void CopyPlane(uint8_t* dst, const uint8_t* src, int stride, int width, int rows)
{
    for (int r = 0; r < rows; ++r)
        std::memcpy(dst + static_cast<size_t>(r) * width, src + static_cast<ptrdiff_t>(r) * stride, width);
}

}  // namespace

bool CMpeg4Decoder::DecodeMultiStream(uint8_t* out, const uint8_t* data, size_t length, uint8_t* work, bool multi)
{
    if (!m_lock) {
        SetLastError(DECODE_NO_DECODER);
        return false;
    }
    int status;
    {
        ObjectLockGuard guard(*m_lock);
        status = DecodeMultiStreamLocked(out, data, length, work, multi);
    }
    SetLastError(status);
    return status == DECODE_OK;
}

// Sub-streams whose records passed their checks, decoded each on one thread.
struct SUBSTREAM_TASK {
    CMpeg4Decoder* decoder;
    uint8_t* dst;
    int type;
    const uint8_t* data;
    int standard;
    int status;
};

namespace {

// Tasks taken by whichever thread comes first: the caller from the front,
// the worker from the back, so that each keeps to the same sub-streams (and
// their decoders' pictures in its cache) from frame to frame, and a worker
// that wakes late leaves more of them to the caller, which never waits for
// it to start.
struct TASK_QUEUE {
    SUBSTREAM_TASK* tasks;
    int count;
    std::atomic<bool> taken[4];
    bool Take(int k) { return !taken[k].exchange(true, std::memory_order_relaxed); }
};

}  // namespace

int CMpeg4Decoder::DecodeMultiStreamLocked(uint8_t* out, const uint8_t* data, size_t length, uint8_t* work,
                                           bool multi)
{
    MULTISTREAM_HEAD head;
    if (!ReadMultiStreamHead(data, length, multi, &head))
        return DECODE_MALFORMED;
    const int standard = head.standard;
    int count = head.count;
    const int h = standard > 0 ? 288 : 240;
    const size_t subSize = static_cast<size_t>(kSubWidth) * h * 3 / 2;
    // A key frame starts every sub-stream afresh, as new decoders do: no
    // picture before it (a damaged one's concealment included) reaches it.
    const bool fresh = head.type == 0;
    MULTISTREAM_RECORD records[4];
    const int bounded = SplitMultiStream(data, length, head, records);

    // With a decoder per sub-stream, every record is checked first, in
    // order, and the ones before the first failure then all decode, here or
    // shared with the worker: each decoder touches only its own state and
    // sub-picture, so the bytes and every decoder's state are the same with
    // or without the worker, also when one of them fails to decode.
    const bool checkFirst = count > 1 && DistinctSubStreams(count);
    const bool parallel = checkFirst && m_parallelDecode.load();
    SUBSTREAM_TASK tasks[4];
    int status = DECODE_OK;

    int i = 0;
    for (; i < count; ++i) {
        if (i >= bounded) {
            status = DECODE_MALFORMED;
            break;
        }
        const uint8_t* cur = data + records[i].offset;
        const size_t remaining = length - records[i].offset;
        const int type = i < head.typed ? head.type : 0;
        CMpeg4Decoder* sub = m_subStreams[i] ? m_subStreams[i] : (i == 0 ? this : nullptr);
        if (!sub) {
            status = DECODE_NO_DECODER;
            break;
        }
        uint8_t* dst = work + i * subSize;
        const int r = checkFirst ? sub->PrepareSubStream(type, cur, remaining, standard, fresh)
                                 : sub->DecodeSubStream(dst, type, cur, remaining, standard, fresh);
        if (r < kMinRecordLength) {
            if (i == 0 || r != DECODE_OUT_OF_SYNC)
                status = r;  // else composed from the sub-pictures before it
            break;
        }
        tasks[i] = SUBSTREAM_TASK{sub, dst, type, cur, standard, DECODE_OK};
    }
    const int decoded = i;
    if (checkFirst && !parallel) {
        for (int k = 0; k < decoded; ++k)
            RunTask(tasks[k]);
    }
    if (parallel && decoded > 0) {
        const auto fromBack = [](void* arg) {
            TASK_QUEUE* queue = static_cast<TASK_QUEUE*>(arg);
            for (int k = queue->count - 1; k > 0; --k) {
                if (queue->Take(k))
                    RunTask(queue->tasks[k]);
            }
        };
        // Sub-stream 0 is this decoder, whose lock this thread holds.
        TASK_QUEUE queue{tasks, decoded, {true, false, false, false}};
        if (decoded > 1) {
            if (!m_worker)
                m_worker = std::make_unique<CSubStreamWorker>();
            m_worker->Submit(WORKER_JOB{fromBack, &queue});
        }
        RunTask(tasks[0]);
        for (int k = 1; k < decoded; ++k) {
            if (queue.Take(k))
                RunTask(tasks[k]);
        }
        if (decoded > 1)
            m_worker->Wait();
    }
    for (int k = 0; checkFirst && k < decoded; ++k) {
        if (tasks[k].status < kMinRecordLength)
            return tasks[k].status;
    }
    if (status != DECODE_OK)
        return status;
    count = decoded;
    if (count == 3)
        count = 2;
    ComposeAndConvert(out, work, count, h);
    m_layout = count == 4 ? 2 : count == 2 ? 1 : 0;
    return DECODE_OK;
}

void CMpeg4Decoder::RunTask(SUBSTREAM_TASK& task)
{
    task.status = task.decoder->DecodePreparedSubStream(task.dst, task.type, task.data, task.standard);
}

bool CMpeg4Decoder::DistinctSubStreams(int count) const
{
    for (int i = 0; i < count; ++i) {
        const CMpeg4Decoder* a = m_subStreams[i] ? m_subStreams[i] : this;
        for (int j = 0; j < i; ++j) {
            if (a == (m_subStreams[j] ? m_subStreams[j] : this))
                return false;
        }
    }
    return true;
}

int CMpeg4Decoder::DecodeSubStream(uint8_t* dst, int type, const uint8_t* data, size_t length, int standard,
                                   bool fresh)
{
    if (!m_lock)
        return DECODE_NO_DECODER;
    ObjectLockGuard guard(*m_lock);
    const int r = PrepareSubStream(type, data, length, standard, fresh);
    return r > 0 ? DecodePreparedSubStream(dst, type, data, standard) : r;
}

int CMpeg4Decoder::PrepareSubStream(int type, const uint8_t* data, size_t length, int standard, bool fresh)
{
    if (!m_lock)
        return DECODE_NO_DECODER;
    ObjectLockGuard guard(*m_lock);
    MULTISTREAM_RECORD record;
    if (!ReadSubStreamRecord(data, length, &record))
        return DECODE_MALFORMED;
    const uint32_t codedLength = record.codedLength;
    if (type != 0 && m_lastSequence != record.reference)
        return DECODE_OUT_OF_SYNC;

    const int h = standard > 0 ? 288 : 240;
    const uint8_t* coded = data + 8;
    const long vol = FindLastVol(coded, codedLength);
    int volWidth = 0, volHeight = 0;
    const bool volParsed = vol >= 0 && ParseVolSize(coded + vol, codedLength - vol, &volWidth, &volHeight);
    if (fresh || standard != m_standard || !m_templateDecoded) {
        m_volWidth = 0;
        m_volHeight = 0;
        // A new codec holds no reference picture.
        m_lastSequence = -1;
        if (!RecreateBridge()) {
            m_templateDecoded = false;
            return DECODE_NO_DECODER;
        }
        // A record with a VOL of its own needs none before it (libavcodec
        // takes the first VOL of a packet).
        if (!volParsed || volWidth != kSubWidth || volHeight != h)
            StartSubStreamBridge(h);
        m_standard = standard;
        m_templateDecoded = true;
        if (type != 0)
            return DECODE_OUT_OF_SYNC;
    }
    if (!m_bridge)
        return DECODE_NO_DECODER;

    // A VOL of another size inside the record is refused before decoding:
    // its picture would be thrown away after a decode of any size.
    if (volParsed && (volWidth != kSubWidth || volHeight != h)) {
        m_templateDecoded = false;
        return DECODE_MALFORMED;
    }
    return static_cast<int>(8 + codedLength);
}

int CMpeg4Decoder::DecodePreparedSubStream(uint8_t* dst, int type, const uint8_t* data, int standard)
{
    if (!m_lock)
        return DECODE_NO_DECODER;
    ObjectLockGuard guard(*m_lock);
    if (!m_bridge)
        return DECODE_NO_DECODER;
    const uint32_t codedLength = ReadLe32(data);
    const int sequence = ReadLe16(data + 4);
    const int h = standard > 0 ? 288 : 240;
    if (FindLastVol(data + 8, codedLength) >= 0)
        NoteVol(data + 8, codedLength);
    if (ffmpeg4_decode_frame(m_bridge, &m_picture, data + 8, static_cast<int>(codedLength)) <= 0)
        return DECODE_REJECTED;
    if (m_picture.width != kSubWidth || m_picture.height != h) {
        // The VOP carried a VOL of its own: start over with the template.
        m_templateDecoded = false;
        return DECODE_MALFORMED;
    }

    uint8_t* y = dst;
    uint8_t* u = y + kSubWidth * h;
    uint8_t* v = u + kSubWidth * h / 4;
    CopyPlane(y, m_picture.y, m_picture.strideY, kSubWidth, h);
    CopyPlane(u, m_picture.u, m_picture.strideU, kSubWidth / 2, h / 2);
    CopyPlane(v, m_picture.v, m_picture.strideV, kSubWidth / 2, h / 2);
    if (type == 0 || type == 1)
        m_lastSequence = sequence;
    if (m_deblock)
        DeblockPicture(y, u, v, kSubWidth, h, ffmpeg4_get_quants(m_bridge));
    return static_cast<int>(8 + codedLength);
}

void CMpeg4Decoder::StartSubStreamBridge(int h)
{
    uint8_t vol[VOL_TEMPLATE_SIZE];
    BuildVolTemplate(vol, kSubWidth, h);
    const uint8_t* header = vol;
    size_t length = VOL_TEMPLATE_SIZE;
    const long known = FindLastVol(m_knownVol.data(), m_knownVol.size());
    int width = 0, height = 0;
    if (known >= 0 && ParseVolSize(m_knownVol.data() + known, m_knownVol.size() - known, &width, &height) &&
        width == kSubWidth && height == h) {
        header = m_knownVol.data();
        length = m_knownVol.size();
    }
    PICTURE_PLANES unused;
    ffmpeg4_decode_frame(m_bridge, &unused, header, static_cast<int>(length));
}

void CMpeg4Decoder::ComposeAndConvert(uint8_t* out, uint8_t* work, int count, int h)
{
    const size_t subLuma = static_cast<size_t>(kSubWidth) * h;
    const size_t subSize = subLuma * 3 / 2;
    const int format = m_outputFormat;
    const int bpp = format == 1 ? 3 : 2;
    auto convert = format == 1 ? ConvertToBgr24 : ConvertToYuy2;
    if (count <= 1) {
        const uint8_t* y = work;
        const uint8_t* u = work + subLuma;
        const uint8_t* v = u + subLuma / 4;
        if (format == 2)
            std::memcpy(out, y, subSize);
        else
            convert(out, kSubWidth * bpp, y, u, v, kSubWidth, kSubWidth / 2, kSubWidth, h);
        return;
    }

    uint8_t* comp = work + count * subSize;
    const int fields = count / 2;
    const int pitch = fields * 704;
    const int height = fields * h;
    const size_t lumaSize = static_cast<size_t>(704) * height;
    uint8_t* cu = comp + lumaSize;
    uint8_t* cv = cu + lumaSize / 4;
    // Field rows [r0, r1) of every field (r0, r1 even) into the composite.
    auto compose = [&](int r0, int r1) {
        for (int field = 0; field < fields; ++field) {
            const uint8_t* low = work + 2 * field * subSize;
            const uint8_t* high = low + subSize;
            CombineBands(comp + 704 * field + static_cast<size_t>(r0) * pitch, low + r0 * kSubWidth,
                         high + r0 * kSubWidth, 704, r1 - r0, pitch);
            const int c0 = r0 / 2, rows = (r1 - r0) / 2;
            const size_t at = static_cast<size_t>(c0) * pitch / 2 + 352 * field;
            CombineBands(cu + at, low + subLuma + c0 * 176, high + subLuma + c0 * 176, 352, rows, pitch / 2);
            CombineBands(cv + at, low + subLuma * 5 / 4 + c0 * 176, high + subLuma * 5 / 4 + c0 * 176, 352, rows,
                         pitch / 2);
        }
    };
    // The odd field's rows [j0, j1) (composite rows 2j + 1), de-interlaced
    // from the even rows around them, which de-interlacing never changes.
    auto deinterlace = [&](int j0, int j1) {
        if (j1 > j0)
            MedianDeinterlace(comp + static_cast<size_t>(2 * j0) * 704, 704, 704, 2 * (j1 - j0) + 2);
    };
    // Field rows [r0, r1) of one field (r0, r1 even) into the output; for
    // four sub-streams field by field, so that each field's chroma serves
    // only its rows.
    auto output = [&](int field, int r0, int r1) {
        if (r1 <= r0)
            return;
        const size_t rowBytes = static_cast<size_t>(704) * bpp;
        convert(out + r0 * fields * rowBytes + field * rowBytes, static_cast<int>(fields * rowBytes),
                comp + static_cast<size_t>(r0) * pitch + 704 * field,
                cu + static_cast<size_t>(r0 / 2) * pitch / 2 + 352 * field,
                cv + static_cast<size_t>(r0 / 2) * pitch / 2 + 352 * field, pitch, pitch / 2, 704, r1 - r0);
    };

    if (format == 2) {
        compose(0, h);
        if (count == 4)
            deinterlace(0, h - 1);
        std::memcpy(out, comp, lumaSize * 3 / 2);
        return;
    }
    // In bands of rows, so that the composite is still in cache when it is
    // de-interlaced and converted. The odd field lags two rows behind: its
    // row j needs the even field's row j + 1.
    constexpr int kBand = 16;
    for (int r0 = 0; r0 < h; r0 += kBand) {
        const int r1 = r0 + kBand < h ? r0 + kBand : h;
        compose(r0, r1);
        output(0, r0, r1);
        if (count == 4) {
            const int j1 = r1 < h ? r1 - 2 : h;
            deinterlace(r0 == 0 ? 0 : r0 - 2, j1 < h ? j1 : h - 1);
            output(1, r0 == 0 ? 0 : r0 - 2, j1);
        }
    }
}
