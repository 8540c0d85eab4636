// CRiffAviFile: header list, stream headers, data chunks and the sample
// index of a RIFF AVI file. Offsets and sizes from the file are checked
// against the file's size before anything is read or allocated from them.
#include "app/clipfiles/riff_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// RIFF stores every integer low byte first, so these helpers build each value byte by byte and do
// not depend on the host's byte order. Le64 joins two 32-bit halves, low half first.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint64_t Le64(const uint8_t* p) { return uint64_t(Le32(p)) | uint64_t(Le32(p + 4)) << 32; }

// Each code is built by FourCc, so it can be compared directly with the Le32 of a chunk id or a
// list type read from the file.
constexpr uint32_t kRiff = FourCc("RIFF"), kList = FourCc("LIST"), kAvi = FourCc("AVI "),
                   kAvix = FourCc("AVIX"), kHdrl = FourCc("hdrl"), kStrl = FourCc("strl"),
                   kStrh = FourCc("strh"), kStrf = FourCc("strf"), kIndx = FourCc("indx"),
                   kMovi = FourCc("movi"), kIdx1 = FourCc("idx1"), kAuds = FourCc("auds"),
                   kAvih = FourCc("avih");

}  // namespace

// Both bounds are checked before any read. The subtraction form avoids overflow in offset +
// length. Example: with a 100-byte file, offset 96 and length 8 fail because 8 > 100 - 96 = 4, and
// pread is never called.
bool CRiffAviFile::ReadAt(uint64_t offset, void* buffer, size_t length) const
{
    if (offset > m_fileSize || length > m_fileSize - offset)
        return false;
    auto* p = static_cast<uint8_t*>(buffer);
    // pread may return fewer bytes than asked for, so the loop continues from where it stopped. A
    // return of 0 (end of file) or an error ends with false instead of looping.
    while (length > 0) {
        const ssize_t n = pread(m_fd, p, length, off_t(offset));
        if (n <= 0)
            return false;
        p += n, offset += uint64_t(n), length -= size_t(n);
    }
    return true;
}

// Resets the object to the state of a fresh one. Open calls it first and on every failure, so no
// half-built streams, data chunks or movi ranges outlive a failed open, and IsOpen then reports
// false.
void CRiffAviFile::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_fileSize = 0;
    m_streams.clear();
    m_data.clear();
    m_moreMovi.clear();
    m_moviList = m_moviEnd = 0;
}

// The order of steps is: the 12-byte RIFF/AVI head, the top-level walk (header list, movi list,
// idx1, other data chunks), the AVIX continuation parts, then the sample index. The index comes
// from indx, idx1 or a movi scan, depending on source and on what the file holds.
int CRiffAviFile::Open(const std::string& path, IndexSource source)
{
    Close();
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return RIFF_ERROR;
    struct stat st;
    // Only regular files are opened, because st_size becomes m_fileSize, the bound that every
    // later offset and size is checked against.
    if (fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        Close();
        return RIFF_ERROR;
    }
    m_fileSize = uint64_t(st.st_size);
    try {
        uint8_t head[12];
        if (!ReadAt(0, head, 12) || Le32(head) != kRiff || Le32(head + 8) != kAvi) {
            Close();
            return RIFF_ERROR;
        }
        // The RIFF size counts from byte 8 and is clamped to the file. Example: a RIFF size of
        // 1000 in a 600-byte file gives end = 600, so a size that claims more than exists still
        // bounds the walk.
        uint64_t end = std::min<uint64_t>(8 + uint64_t(Le32(head + 4)), m_fileSize);
        bool haveHeader = false;
        uint64_t idx1Offset = 0;
        uint32_t idx1Size = 0;
        // ch has room for the 8-byte chunk header plus the 4-byte list type. pos + 8 <= end
        // requires a whole chunk header before one is read.
        for (uint64_t pos = 12; pos + 8 <= end;) {
            uint8_t ch[12] = {};
            if (!ReadAt(pos, ch, 8))
                break;
            const uint32_t id = Le32(ch), size = Le32(ch + 4);
            const uint64_t data = pos + 8;
            // A LIST counts as a list only when it is large enough to hold its type code and that
            // code can be read. Otherwise it falls through as a plain chunk.
            const bool isList = id == kList && size >= 4 && ReadAt(data, ch + 8, 4);
            const uint32_t listType = isList ? Le32(ch + 8) : 0;
            if (isList && listType == kMovi) {
                // A movi list cut short by a truncated file still yields its chunks.
                m_moviList = data;
                m_moviEnd = std::min<uint64_t>(data + size, end);
            } else if (data + size > end) {
                break;
            } else if (isList && listType == kHdrl) {
                // A second hdrl list, or one that fails to parse, fails the whole open.
                if (haveHeader || !ParseHeaderList(data + 4, data + size)) {
                    Close();
                    return RIFF_ERROR;
                }
                haveHeader = true;
            } else if (id == kIdx1) {
                idx1Offset = data, idx1Size = size;
            } else if (!isList) {
                // Top-level non-list chunks other than idx1 are remembered by id for ReadData.
                // Lists other than hdrl and movi are skipped.
                m_data.push_back({id, data, size});
            }
            // Chunk data is padded to an even length. Example: a 7-byte chunk whose header is at
            // 12 puts the next header at 12 + 8 + 7 + 1 = 28.
            pos = data + size + (size & 1);
        }
        // OpenDML continuation parts, for the walk of the movi lists.
        for (uint64_t pos = (end + 1) & ~uint64_t(1); pos + 24 <= m_fileSize;) {
            uint8_t ch[24];
            if (!ReadAt(pos, ch, 24) || Le32(ch) != kRiff || Le32(ch + 8) != kAvix ||
                Le32(ch + 12) != kList || Le32(ch + 20) != kMovi)
                break;
            const uint64_t partEnd = std::min<uint64_t>(pos + 8 + Le32(ch + 4), m_fileSize);
            // Stored as the offset of the part's "movi" code and an end clamped to the part, which
            // is the same convention as m_moviList and m_moviEnd.
            m_moreMovi.emplace_back(pos + 20, std::min<uint64_t>(pos + 20 + Le32(ch + 16), partEnd));
            pos = (partEnd + 1) & ~uint64_t(1);
        }
        // Without a header list, a movi list and at least one stream there is nothing to index, so
        // the open fails.
        if (!haveHeader || m_moviList == 0 || m_streams.empty()) {
            Close();
            return RIFF_ERROR;
        }

        bool indexed = false;
        // With Auto, the super index is used only when some stream has one. Then every stream that
        // has one must load, or the open fails. Streams without an indx get no chunks on this
        // path.
        if (source == IndexSource::Auto) {
            for (size_t i = 0; i < m_streams.size(); ++i)
                indexed = m_streams[i].superIndex != 0 || indexed;
            for (size_t i = 0; indexed && i < m_streams.size(); ++i) {
                if (m_streams[i].superIndex && !LoadSuperIndex(m_streams[i], int(i))) {
                    Close();
                    return RIFF_ERROR;
                }
            }
        }
        // idx1 is used when no super index was loaded, unless source is ScanOnly. Idx1Only skips
        // the indx step above and lands here directly.
        if (!indexed && source != IndexSource::ScanOnly && idx1Size > 0) {
            if (!LoadIdx1(idx1Offset, idx1Size)) {
                Close();
                return RIFF_ERROR;
            }
            indexed = true;
        }
        // This is the last resort: a walk of the first movi list and of every AVIX movi list. The
        // + 4 skips each list's "movi" code.
        if (!indexed) {
            bool ok = ScanMovi(m_moviList + 4, m_moviEnd);
            for (const auto& part : m_moreMovi)
                ok = ok && ScanMovi(part.first + 4, part.second);
            if (!ok) {
                Close();
                return RIFF_ERROR;
            }
        }
    } catch (const std::bad_alloc&) {
        Close();
        return RIFF_NO_MEMORY;
    }
    return RIFF_OK;
}

// Any chunk that runs past the header list's end fails the parse. strl lists become streams, avih
// is dropped, other lists are skipped, and the remaining plain chunks go to m_data for ReadData.
bool CRiffAviFile::ParseHeaderList(uint64_t offset, uint64_t end)
{
    for (uint64_t pos = offset; pos + 8 <= end;) {
        uint8_t ch[12];
        if (!ReadAt(pos, ch, 8))
            return false;
        const uint32_t id = Le32(ch), size = Le32(ch + 4);
        const uint64_t data = pos + 8;
        if (data + size > end)
            return false;
        if (id == kList && size >= 4) {
            if (!ReadAt(data, ch + 8, 4))
                return false;
            if (Le32(ch + 8) == kStrl && !ParseStreamList(data + 4, data + size))
                return false;
        } else if (id != kAvih) {
            m_data.push_back({id, data, size});
        }
        pos = data + size + (size & 1);
    }
    return true;
}

bool CRiffAviFile::ParseStreamList(uint64_t offset, uint64_t end)
{
    // Sample chunk ids carry the stream number as two ASCII digits, so a 101st strl cannot be
    // addressed and is rejected.
    if (m_streams.size() >= 100)  // chunk ids hold two decimal digits
        return false;
    Stream s;
    bool haveHeader = false;
    uint16_t blockAlign = 0;
    for (uint64_t pos = offset; pos + 8 <= end;) {
        uint8_t ch[8];
        if (!ReadAt(pos, ch, 8))
            return false;
        const uint32_t id = Le32(ch), size = Le32(ch + 4);
        const uint64_t data = pos + 8;
        if (data + size > end)
            return false;
        // These are the AVISTREAMHEADER fields at their fixed offsets: type 0, handler 4, scale
        // 20, rate 24, start 28, length 32, sample size 44. Bytes in between are ignored.
        if (id == kStrh && size >= 48) {
            uint8_t h[48];
            if (!ReadAt(data, h, 48))
                return false;
            s.info.type = Le32(h);
            s.info.handler = Le32(h + 4);
            s.info.scale = Le32(h + 20);
            s.info.rate = Le32(h + 24);
            s.info.start = Le32(h + 28);
            s.info.length = Le32(h + 32);
            s.info.sampleSize = Le32(h + 44);
            haveHeader = true;
        } else if (id == kStrf && size >= 14) {
            uint8_t f[14];
            if (!ReadAt(data, f, 14))
                return false;
            blockAlign = Le16(f + 12);  // WAVEFORMATEX nBlockAlign (audio only)
        } else if (id == kIndx && size >= 24) {
            s.superIndex = data;
            s.superIndexSize = size;
        }
        pos = data + size + (size & 1);
    }
    // A strl without a usable strh fails the header list and with it the open.
    if (!haveHeader)
        return false;
    // An audio stream with sample size 0 takes its block align, or 1 when that is 0. This keeps
    // ReadSamples' unit nonzero for audio.
    if (s.info.type == kAuds && s.info.sampleSize == 0)
        s.info.sampleSize = blockAlign ? blockAlign : 1;
    m_streams.push_back(std::move(s));
    return true;
}

// before is the running byte total of the stream. Chunks are appended in index order, so before
// never decreases, which the binary search in ReadSamples relies on.
void CRiffAviFile::AddChunk(int stream, uint64_t offset, uint32_t size)
{
    Stream& s = m_streams[size_t(stream)];
    s.chunks.push_back({offset, size, s.totalBytes});
    s.totalBytes += size;
}

// The low two bytes of the id are the stream number in ASCII, the high two its kind. Example:
// "01wb" gives a = 0 and b = 1, so stream 1, kind "wb". Only dc, db and wb of an existing stream
// count. Anything else gives -1.
int CRiffAviFile::StreamOfChunkId(uint32_t id) const
{
    const int a = int(id & 0xFF) - '0', b = int((id >> 8) & 0xFF) - '0';
    if (a < 0 || a > 9 || b < 0 || b > 9)
        return -1;
    const int n = a * 10 + b;
    const char t0 = char((id >> 16) & 0xFF), t1 = char(id >> 24);
    const bool sample = (t0 == 'd' && (t1 == 'c' || t1 == 'b')) || (t0 == 'w' && t1 == 'b');
    return sample && size_t(n) < m_streams.size() ? n : -1;
}

bool CRiffAviFile::LoadSuperIndex(Stream& s, int number)
{
    uint8_t h[24];
    // In the OpenDML indx header, wLongsPerEntry must be 4 and the index type must be 0 (an index
    // of indexes). Anything else fails the open.
    if (!ReadAt(s.superIndex, h, 24) || Le16(h) != 4 || h[3] != 0)
        return false;
    // The declared entry count is clamped to what the chunk can hold: 16 bytes per entry after 24
    // header bytes. Example: a size of 56 allows at most 2 entries.
    const uint64_t entries = std::min<uint64_t>(Le32(h + 4), (s.superIndexSize - 24) / 16);
    // A real chunk takes at least 8 bytes of the file: more entries than that
    // can only come from index parts listed twice.
    const uint64_t limit = m_fileSize / 8 + 16;
    uint64_t total = 0;
    for (uint64_t e = 0; e < entries; ++e) {
        uint8_t se[16];
        if (!ReadAt(s.superIndex + 24 + e * 16, se, 16))
            return false;
        // The first 8 bytes of each super-index entry give the file offset of a standard index
        // chunk. Its header must say 2 longs per entry and type 1 (an index of chunks), and the
        // chunk must lie within the file.
        const uint64_t ix = Le64(se);
        uint8_t ih[32];
        if (!ReadAt(ix, ih, 32) || Le16(ih + 8) != 2 || ih[11] != 1)
            return false;
        const uint32_t ixSize = Le32(ih + 4);
        if (ixSize < 24 || ix + 8 + ixSize > m_fileSize)
            return false;
        // The entry count is clamped to the chunk's own size, and base is the 64-bit offset that
        // every entry's 32-bit offset is added to.
        const uint64_t count = std::min<uint64_t>(Le32(ih + 12), (ixSize - 24) / 8);
        const uint64_t base = Le64(ih + 20);
        total += count;
        if (total > limit)
            return false;
        std::vector<uint8_t> table(size_t(count) * 8);
        if (!table.empty() && !ReadAt(ix + 32, table.data(), table.size()))
            return false;
        for (uint64_t i = 0; i < count; ++i) {
            const uint8_t* p = table.data() + i * 8;
            // The top bit of an OpenDML entry's size flags a non-key frame, so it is masked off to
            // leave the byte count.
            AddChunk(number, base + Le32(p), Le32(p + 4) & 0x7FFFFFFFu);
        }
    }
    return true;
}

bool CRiffAviFile::LoadIdx1(uint64_t offset, uint32_t size)
{
    // Each idx1 entry is 16 bytes: id, flags, offset, size. A trailing partial entry is ignored.
    const size_t count = size / 16;
    std::vector<uint8_t> table(count * 16);
    if (!table.empty() && !ReadAt(offset, table.data(), table.size()))
        return false;
    // Offsets count from the "movi" code, or (some writers) from the file start.
    uint64_t base = m_moviList;
    // The first entry that names a sample decides the base. If its id is found at movi + offset,
    // offsets count from the movi code. If it is found at the absolute offset, they count from 0.
    // If neither matches, base stays at the movi code.
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = table.data() + i * 16;
        if (StreamOfChunkId(Le32(e)) < 0)
            continue;
        uint8_t id[4];
        if (ReadAt(m_moviList + Le32(e + 8), id, 4) && Le32(id) == Le32(e))
            base = m_moviList;
        else if (ReadAt(Le32(e + 8), id, 4) && Le32(id) == Le32(e))
            base = 0;
        break;
    }
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = table.data() + i * 16;
        const int stream = StreamOfChunkId(Le32(e));
        if (stream >= 0)
            AddChunk(stream, base + Le32(e + 8) + 8, Le32(e + 12));
    }
    return true;
}

// Both exits return true and keep the chunks found so far, so a cut-off movi list still yields its
// leading samples.
bool CRiffAviFile::ScanMovi(uint64_t offset, uint64_t end)
{
    for (uint64_t pos = offset; pos + 8 <= end;) {
        uint8_t ch[12];
        if (!ReadAt(pos, ch, 8))
            return true;
        const uint32_t id = Le32(ch), size = Le32(ch + 4);
        const uint64_t data = pos + 8;
        // Any LIST is entered past its type code instead of being skipped, so chunks inside "rec "
        // lists are collected. The list's size is not used.
        if (id == kList) {
            pos = data + 4;  // "rec " lists: walk into them
            continue;
        }
        if (data + size > end)
            break;  // the rest was cut off
        const int stream = StreamOfChunkId(id);
        if (stream >= 0)
            AddChunk(stream, data, size);
        pos = data + size + (size & 1);
    }
    return true;
}

int CRiffAviFile::FindStream(uint32_t type) const
{
    for (size_t i = 0; i < m_streams.size(); ++i) {
        if (m_streams[i].info.type == type)
            return int(i);
    }
    return -1;
}

// The first chunk with the id, in the order the walk met it, is used. A chunk larger than capacity
// is copied only in part, with RIFF_OK.
int CRiffAviFile::ReadData(uint32_t id, uint8_t* buffer, size_t capacity, size_t* delivered)
{
    *delivered = 0;
    for (const DataChunk& d : m_data) {
        if (d.id != id)
            continue;
        const size_t n = std::min<size_t>(capacity, d.size);
        if (!ReadAt(d.offset, buffer, n))
            return RIFF_ERROR;
        *delivered = n;
        return RIFF_OK;
    }
    return RIFF_NO_DATA;
}

// A stream number out of range gives RIFF_NO_DATA, while a sample past the stream's index gives
// RIFF_ERROR.
const CRiffAviFile::Chunk* CRiffAviFile::FindChunk(int stream, uint32_t sample, int* status) const
{
    if (stream < 0 || size_t(stream) >= m_streams.size()) {
        *status = RIFF_NO_DATA;
        return nullptr;
    }
    const Stream& s = m_streams[size_t(stream)];
    if (sample >= s.chunks.size()) {
        *status = RIFF_ERROR;
        return nullptr;
    }
    return &s.chunks[sample];
}

int CRiffAviFile::ReadSample(int stream, uint32_t sample, uint8_t* buffer, size_t capacity,
                             size_t* size)
{
    *size = 0;
    int status = RIFF_OK;
    const Chunk* c = FindChunk(stream, sample, &status);
    if (!c)
        return status;
    *size = c->size;
    if (c->size > capacity)
        return RIFF_TOO_SMALL;
    return ReadAt(c->offset, buffer, c->size) ? RIFF_OK : RIFF_ERROR;
}

int CRiffAviFile::ReadSamplePrefix(int stream, uint32_t sample, uint8_t* buffer, size_t capacity,
                                   size_t* delivered)
{
    *delivered = 0;
    int status = RIFF_OK;
    const Chunk* found = FindChunk(stream, sample, &status);
    if (!found)
        return status;
    const Chunk& c = *found;
    const size_t n = std::min<size_t>(c.size, capacity);
    if (!ReadAt(c.offset, buffer, n))
        return RIFF_ERROR;
    *delivered = n;
    return RIFF_OK;
}

// Samples map to byte positions in the stream's concatenated chunks. Example: two 100-byte chunks
// (before 0 and 100), unit 4, start 30: pos 120, upper_bound lands on index 2, one back gives
// chunk 1, within = 20.
int CRiffAviFile::ReadSamples(int stream, uint64_t start, uint64_t count, uint8_t* buffer,
                              size_t capacity, size_t* delivered)
{
    *delivered = 0;
    if (stream < 0 || size_t(stream) >= m_streams.size())
        return RIFF_NO_DATA;
    const Stream& s = m_streams[size_t(stream)];
    const uint64_t unit = std::max<uint32_t>(s.info.sampleSize, 1);
    // A start past the stream's data returns RIFF_OK with nothing delivered.
    if (start > s.totalBytes / unit)
        return RIFF_OK;
    uint64_t pos = start * unit;
    // count is capped, multiplied by the unit and capped by capacity. The bytes left after pos cap
    // it again, so the copy never runs past totalBytes.
    const uint64_t want = std::min<uint64_t>(std::min<uint64_t>(count, s.totalBytes / unit + 1) * unit,
                                             capacity);
    uint64_t left = std::min<uint64_t>(want, s.totalBytes - pos);
    auto it = std::upper_bound(s.chunks.begin(), s.chunks.end(), pos,
                               [](uint64_t p, const Chunk& c) { return p < c.before; });
    size_t i = size_t(it - s.chunks.begin());
    i = i > 0 ? i - 1 : 0;
    while (left > 0 && i < s.chunks.size()) {
        const Chunk& c = s.chunks[i++];
        // This skips a chunk that ends at or before pos, such as a zero-size chunk sharing its
        // before with the next one.
        if (pos >= c.before + c.size)
            continue;
        const uint64_t within = pos - c.before;
        const uint64_t n = std::min<uint64_t>(c.size - within, left);
        if (!ReadAt(c.offset + within, buffer + *delivered, size_t(n)))
            return RIFF_ERROR;
        *delivered += size_t(n);
        pos += n, left -= n;
    }
    return RIFF_OK;
}

// The stream number is not checked here. Example: sample 25 with scale 1 and rate 25 gives 1000
// ms.
int64_t CRiffAviFile::SampleToTimeMs(int stream, uint32_t sample) const
{
    const RIFF_STREAM_INFO& i = m_streams[size_t(stream)].info;
    if (i.rate == 0)
        return 0;
    // sample * scale * 1000 can exceed 64 bits, so the product is taken in 128 bits and the result
    // saturates at INT64_MAX. A rate of 0 gives 0.
    const unsigned __int128 ms = (unsigned __int128)sample * i.scale * 1000 / i.rate;
    return ms > (unsigned __int128)INT64_MAX ? INT64_MAX : int64_t(ms);
}
