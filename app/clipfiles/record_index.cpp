// CRecordIndex: the background walk over an export clip's record headers.
#include "app/clipfiles/record_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "app/clipfiles/frame_header.h"
#include "app/clipfiles/header_sniff.h"
#include "app/clipfiles/model_codes.h"

namespace {

uint32_t Load32(const uint8_t* p, bool bigEndian)
{
    return bigEndian ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                     : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// Records handed over to the lookups at a time.
constexpr size_t kBatch = 4096;

}  // namespace

void CRecordIndex::Reset()
{
    std::lock_guard<std::mutex> lk(m_mutex);
    std::vector<RECORD_ENTRY>().swap(m_entries);
    std::vector<uint32_t>().swap(m_video);
    std::vector<uint32_t>().swap(m_keys);
    std::vector<uint32_t>().swap(m_headerKeys);
    m_end = 0;
    m_complete = false;
    m_damaged = false;
}

void CRecordIndex::Cancel()
{
    std::lock_guard<std::mutex> lk(m_control);
    CancelLocked();
}

void CRecordIndex::CancelLocked()
{
    m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
    m_cancel = false;
    m_building = false;
    Reset();
}

void CRecordIndex::Start(const std::string& path, const RECORD_LAYOUT& layout)
{
    std::lock_guard<std::mutex> lk(m_control);
    CancelLocked();
    m_building = true;
    m_thread = std::thread([this, path, layout] { Walk(path, layout); });
}

void CRecordIndex::Build(const std::string& path, const RECORD_LAYOUT& layout)
{
    std::lock_guard<std::mutex> lk(m_control);
    CancelLocked();
    Walk(path, layout);
}

void CRecordIndex::Walk(std::string path, RECORD_LAYOUT layout)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || layout.headerSize <= 0 || layout.headerSize > 64) {
        if (fd >= 0)
            ::close(fd);
        m_damaged = true;
        m_complete.store(true, std::memory_order_release);
        m_building = false;
        return;
    }
    const uint64_t fileSize = uint64_t(st.st_size);
    const bool be = ExportFamilyIsBigEndian(layout.family);
    const size_t headerSize = size_t(layout.headerSize);
    uint64_t pos = layout.firstRecord;
    uint64_t records, videos;
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_end = pos;
        records = m_entries.size();
        videos = m_video.size();
    }
    std::vector<RECORD_ENTRY> batch;
    std::vector<uint32_t> batchVideo, batchKeys, batchHeaderKeys;
    // No more records than whole headers fit in the file.
    batch.reserve(size_t(std::min<uint64_t>(kBatch, (fileSize - std::min(fileSize, pos)) / headerSize + 1)));
    bool damaged = false;
    auto hand = [&] {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_entries.insert(m_entries.end(), batch.begin(), batch.end());
        m_video.insert(m_video.end(), batchVideo.begin(), batchVideo.end());
        m_keys.insert(m_keys.end(), batchKeys.begin(), batchKeys.end());
        m_headerKeys.insert(m_headerKeys.end(), batchHeaderKeys.begin(), batchHeaderKeys.end());
        m_end = pos;
        batch.clear();
        batchVideo.clear();
        batchKeys.clear();
        batchHeaderKeys.clear();
    };
    while (!m_cancel.load(std::memory_order_relaxed)) {
        // The header, and in the same read the check block and the first
        // bytes of a key frame's payload, for the stream-header look.
        uint8_t raw[64 + 16 + kHeaderSniffBytes];
        const ssize_t got = ::pread(fd, raw, sizeof raw, off_t(pos));
        if (got < ssize_t(headerSize)) {
            // A short header ends the walk; a read error is damage.
            damaged = got < 0;
            break;
        }
        const uint32_t payload = Load32(raw + 28, be);
        uint64_t extra = 0;
        if (raw[8] == RECORD_VIDEO) {
            if (raw[10] == FRAME_KEY && layout.keyCheckBlockSize == 16)
                extra = 16;
            else if (raw[10] == FRAME_DELTA && layout.formatVersion >= 2)
                extra = 2;
        }
        const uint64_t next = pos + headerSize + extra + payload;
        if (next > fileSize || records >= UINT32_MAX) {
            damaged = true;
            break;
        }
        RECORD_ENTRY e{pos, Load32(raw, be), raw[8], raw[10], 0};
        if (e.type == RECORD_VIDEO && e.kind == FRAME_KEY) {
            const size_t at = headerSize + size_t(extra);
            const size_t have = size_t(got) > at ? std::min<size_t>(size_t(got) - at, payload) : 0;
            if (PayloadMayCarryStreamHeaders(raw + at, have, layout.family))
                e.flags |= RECORD_MAY_CARRY_HEADERS;
        }
        batch.push_back(e);
        if (e.type == RECORD_VIDEO) {
            if (e.kind == FRAME_KEY)
                batchKeys.push_back(uint32_t(videos));
            if (e.flags & RECORD_MAY_CARRY_HEADERS)
                batchHeaderKeys.push_back(uint32_t(videos));
            batchVideo.push_back(uint32_t(records));
            ++videos;
        }
        ++records;
        pos = next;
        if (batch.size() == kBatch)
            hand();
    }
    ::close(fd);
    if (m_cancel.load())
        return;
    hand();
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_entries.shrink_to_fit();
        m_video.shrink_to_fit();
        m_keys.shrink_to_fit();
        m_headerKeys.shrink_to_fit();
    }
    m_damaged = damaged;
    m_complete.store(true, std::memory_order_release);
    m_building = false;
}

bool CRecordIndex::PositionAfter(uint64_t n, uint64_t* offset, bool* beyond) const
{
    if (beyond)
        *beyond = false;
    const bool complete = Complete();
    std::lock_guard<std::mutex> lk(m_mutex);
    if (n < m_entries.size()) {
        *offset = m_entries[n].offset;
        return true;
    }
    if (n == m_entries.size() && complete) {
        *offset = m_end;
        return true;
    }
    if (beyond)
        *beyond = complete;
    return false;
}

uint64_t CRecordIndex::RecordCount() const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_entries.size();
}

uint64_t CRecordIndex::VideoCount() const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_video.size();
}

bool CRecordIndex::VideoRecord(uint64_t v, uint64_t* record) const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    if (v >= m_video.size())
        return false;
    *record = m_video[v];
    return true;
}

bool CRecordIndex::Entry(uint64_t r, RECORD_ENTRY* entry) const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    if (r >= m_entries.size())
        return false;
    *entry = m_entries[r];
    return true;
}

int64_t CRecordIndex::KeyFrameAtOrBefore(uint64_t v) const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    auto it = std::upper_bound(m_keys.begin(), m_keys.end(), v);
    if (it == m_keys.begin())
        return -1;
    return int64_t(*--it);
}

int64_t CRecordIndex::KeyFrameAtOrAfter(uint64_t v) const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    auto it = std::lower_bound(m_keys.begin(), m_keys.end(), v);
    return it == m_keys.end() ? -1 : int64_t(*it);
}

int64_t CRecordIndex::HeaderFrameAtOrBefore(uint64_t v) const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    auto it = std::upper_bound(m_headerKeys.begin(), m_headerKeys.end(), v);
    if (it == m_headerKeys.begin())
        return -1;
    return int64_t(*--it);
}

int64_t CRecordIndex::VideoFrameOfRecord(uint64_t r) const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    auto it = std::lower_bound(m_video.begin(), m_video.end(), r);
    if (it == m_video.end() || *it != r)
        return -1;
    return it - m_video.begin();
}

int64_t CRecordIndex::VideoFrameAtTime(uint32_t t) const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    if (m_video.empty())
        return -1;
    for (size_t v = 0; v < m_video.size(); ++v) {
        if (m_entries[m_video[v]].time >= t)
            return int64_t(v);
    }
    return int64_t(m_video.size() - 1);
}

double CRecordIndex::KeyFrameInterval() const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    if (m_keys.size() < 2)
        return 0.0;
    return double(m_keys.back() - m_keys.front()) / double(m_keys.size() - 1);
}

size_t CRecordIndex::MemoryBytes() const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_entries.capacity() * sizeof(RECORD_ENTRY) +
           (m_video.capacity() + m_keys.capacity() + m_headerKeys.capacity()) * sizeof(uint32_t);
}
