// AVI clip writing: the whole file is assembled in memory and written once.
#include "tools/clipwriter/avi_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/clipfiles/avi_reader.h"
#include "app/clipfiles/crc16.h"
#include "app/clipfiles/md5.h"

namespace {

void Put32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(uint8_t(x >> (8 * i)));
}
void Put16(std::vector<uint8_t>& v, uint16_t x)
{
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
void Set32(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v[at + size_t(i)] = uint8_t(x >> (8 * i));
}
// Starts a chunk (or LIST with its type); returns the size field's offset.
size_t Open(std::vector<uint8_t>& v, const char* id, const char* listType = nullptr)
{
    Put32(v, FourCc(id));
    const size_t at = v.size();
    Put32(v, 0);
    if (listType)
        Put32(v, FourCc(listType));
    return at;
}
void CloseChunk(std::vector<uint8_t>& v, size_t at)
{
    Set32(v, at, uint32_t(v.size() - at - 4));
    if (v.size() & 1)
        v.push_back(0);
}
void Bytes(std::vector<uint8_t>& v, const uint8_t* p, size_t n)
{
    if (n == 0)
        return;
    const size_t at = v.size();
    v.resize(at + n);
    std::memcpy(v.data() + at, p, n);
}

std::string StreamId(int n, const char* kind)
{
    char s[5];
    std::snprintf(s, sizeof s, "%02d%s", n % 100, kind);
    return s;
}

}  // namespace

std::vector<uint8_t> BuildAviFrameChunk(const AVI_FRAME_FIELDS& fields, int variant,
                                        uint32_t checkBlockSize, const std::vector<uint8_t>& picture)
{
    std::vector<uint8_t> out;
    Put32(out, fields.kind);
    if (fields.kind < 2 || fields.kind > 4) {
        Bytes(out, picture.data(), picture.size());
        return out;
    }
    if (fields.kind >= 3)
        Put32(out, fields.codec);
    if (fields.kind == 4)
        Put32(out, uint32_t(fields.codedLength >= 0 ? uint64_t(fields.codedLength) : picture.size()));
    const AVI_FRAME_INFO& i = fields.info;
    Put32(out, i.time);
    out.push_back(i.camera), out.push_back(i.mode), out.push_back(i.unused), out.push_back(i.flags);

    std::vector<uint8_t> data;
    const bool digest = (i.flags & AVI_INFO_DIGEST) != 0;
    if (variant == 1 && digest) {
        data.assign((i.flags & AVI_INFO_PAL) ? 56 : 48, 0);
        Bytes(data, picture.data(), picture.size());
        data.resize((data.size() + 3) & ~size_t(3), 0);
        for (size_t k = 0; k + 4 <= data.size(); k += 4) {
            std::swap(data[k], data[k + 3]);
            std::swap(data[k + 1], data[k + 2]);
        }
    } else {
        data = picture;
    }
    data.insert(data.end(), fields.trailing, 0);

    if (digest) {
        uint8_t d[16];
        ComputeMd5(data.data(), data.size(), d);
        const uint32_t size = variant == 2 ? 16 : checkBlockSize;
        for (uint32_t k = 0; k < size; ++k)
            out.push_back(k < 16 ? d[k] : 0);
    } else if (variant == 3 && (i.flags & AVI_INFO_CRC)) {
        const uint16_t crc = Crc16(0, data.data(), data.size());
        out.push_back(uint8_t(crc >> 8)), out.push_back(uint8_t(crc));
    }
    Bytes(out, data.data(), data.size());
    return out;
}

bool CAviWriter::Create(const std::string& path, const AVI_WRITER_OPTIONS& options)
{
    m_path = path;
    m_opt = options;
    m_chunks.clear();
    m_videoFrames = 0;
    m_audioBytes = 0;
    if (!FindAviVariant(options.variant) && options.videoHandler == 0) {
        m_error = "unknown AVI variant";
        return false;
    }
    return true;
}

void CAviWriter::AddVideo(const std::vector<uint8_t>& chunk)
{
    m_chunks.push_back({FourCc(StreamId(0, "dc").c_str()), chunk});
    ++m_videoFrames;
}

void CAviWriter::AddAudio(const uint8_t* data, size_t length)
{
    m_chunks.push_back({FourCc(StreamId(1, "wb").c_str()), std::vector<uint8_t>(data, data + length)});
    m_audioBytes += length;
}

bool CAviWriter::Finish()
{
    const AVI_VARIANT* variant = FindAviVariant(m_opt.variant);
    const bool audio = m_opt.audioHandler != 0;
    const int streams = 1 + (audio ? 1 : 0) + m_opt.extraStreams;
    std::vector<uint8_t> f;
    const size_t riff = Open(f, "RIFF", "AVI ");
    const size_t hdrl = Open(f, "LIST", "hdrl");
    size_t at = Open(f, "avih");
    Put32(f, m_opt.rate ? uint32_t(uint64_t(m_opt.scale) * 1000000 / m_opt.rate) : 0);
    Put32(f, 0), Put32(f, 0), Put32(f, 0x10);  // max bytes/s, padding, HASINDEX
    Put32(f, m_videoFrames), Put32(f, 0), Put32(f, uint32_t(streams)), Put32(f, 0);
    Put32(f, uint32_t(m_opt.width)), Put32(f, uint32_t(m_opt.height));
    for (int k = 0; k < 4; ++k)
        Put32(f, 0);
    CloseChunk(f, at);

    auto streamHeader = [&](const char* type, uint32_t handler, uint32_t scale, uint32_t rate,
                            uint32_t start, uint32_t length, uint32_t sampleSize) {
        at = Open(f, "strh");
        Put32(f, FourCc(type)), Put32(f, handler), Put32(f, 0), Put32(f, 0), Put32(f, 0);
        Put32(f, scale), Put32(f, rate), Put32(f, start), Put32(f, length), Put32(f, 0);
        Put32(f, 0xFFFFFFFFu), Put32(f, sampleSize), Put32(f, 0), Put32(f, 0);
        CloseChunk(f, at);
    };
    const uint32_t handler = m_opt.videoHandler ? m_opt.videoHandler : variant->handler;
    for (int s = 0; s < 1 + m_opt.extraStreams; ++s) {
        const size_t strl = Open(f, "LIST", "strl");
        const uint32_t length = m_opt.videoLength >= 0 ? uint32_t(m_opt.videoLength) : m_videoFrames;
        streamHeader("vids", handler, m_opt.scale, m_opt.rate, m_opt.videoStart, s ? 0 : length, 0);
        at = Open(f, "strf");
        Put32(f, 40), Put32(f, uint32_t(m_opt.width)), Put32(f, uint32_t(m_opt.height));
        Put16(f, 1), Put16(f, 24), Put32(f, handler);
        for (int k = 0; k < 5; ++k)
            Put32(f, 0);
        CloseChunk(f, at);
        CloseChunk(f, strl);
        if (s == 0 && audio) {
            const size_t astrl = Open(f, "LIST", "strl");
            const bool pcm = m_opt.audioHandler == 1;
            const uint32_t bps = pcm ? 16000 : variant ? variant->bytesPerSecond : 8000;
            const uint32_t block = pcm ? 512 : variant ? variant->block : 256;
            const uint32_t blocks = m_opt.audioLength >= 0
                                        ? uint32_t(m_opt.audioLength)
                                        : uint32_t((m_audioBytes + block - 1) / block);
            const uint32_t unit = std::max<uint32_t>(m_opt.audioSampleSize, 1);
            streamHeader("auds", m_opt.audioHandler, unit, bps, m_opt.audioStart, blocks, unit);
            at = Open(f, "strf");
            Put16(f, pcm ? 1 : 0x45), Put16(f, 1), Put32(f, bps / unit), Put32(f, bps);
            Put16(f, uint16_t(unit)), Put16(f, uint16_t(pcm ? 8 * unit : 4)), Put16(f, 0);
            CloseChunk(f, at);
            CloseChunk(f, astrl);
        }
    }
    CloseChunk(f, hdrl);

    if (m_opt.ext1) {
        at = Open(f, "EXT1");
        Put32(f, m_opt.ext1Length), Put32(f, m_opt.checkBlockSize), Put32(f, 0), Put32(f, 0);
        Put32(f, m_opt.ipch ? FourCc("IPCH") : 0), Put32(f, m_opt.ipCamera);
        CloseChunk(f, at);
    }

    const size_t movi = Open(f, "LIST", "movi");
    const size_t moviCode = movi + 4;
    std::vector<uint8_t> idx;
    m_videoOffsets.clear();
    const uint32_t videoId = FourCc("00dc");
    for (const Chunk& c : m_chunks) {
        Put32(idx, c.id), Put32(idx, c.id == videoId ? 0x10 : 0);
        Put32(idx, uint32_t(f.size() - moviCode)), Put32(idx, uint32_t(c.data.size()));
        if (c.id == videoId)
            m_videoOffsets.push_back(f.size() + 8);
        Put32(f, c.id), Put32(f, uint32_t(c.data.size()));
        Bytes(f, c.data.data(), c.data.size());
        if (f.size() & 1)
            f.push_back(0);
    }
    CloseChunk(f, movi);
    if (m_opt.idx1) {
        at = Open(f, "idx1");
        Bytes(f, idx.data(), idx.size());
        CloseChunk(f, at);
    }
    CloseChunk(f, riff);

    std::FILE* out = std::fopen(m_path.c_str(), "wb");
    if (!out) {
        m_error = "cannot create " + m_path;
        return false;
    }
    const bool ok = std::fwrite(f.data(), 1, f.size(), out) == f.size();
    if (std::fclose(out) != 0 || !ok) {
        m_error = "cannot write " + m_path;
        return false;
    }
    return true;
}
