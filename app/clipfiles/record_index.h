// CRecordIndex: where every record of an export clip starts, with its kind,
// key-frame flag and recording time, built on a thread of its own through
// its own file handle while the clip plays. It walks the records exactly as
// CExportReader::SkipRecords does (header, check block or value, payload,
// each bounded by the file) and stops where that walk would fail, so a
// position it gives is the one the walk reaches. Lookups may run on any
// thread while it builds.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One record: 16 bytes.
struct RECORD_ENTRY {
    uint64_t offset;  // of the frame header
    uint32_t time;    // recording time, seconds since 1970 UTC (header offset 0)
    uint8_t type;     // RECORD_VIDEO, RECORD_AUDIO or any other type
    uint8_t kind;     // FRAME_KEY or FRAME_DELTA (video)
    uint16_t flags;   // RECORD_MAY_CARRY_HEADERS
};
static_assert(sizeof(RECORD_ENTRY) == 16);

// A key frame whose payload's first bytes look like stream headers
// (header_sniff.h).
constexpr uint16_t RECORD_MAY_CARRY_HEADERS = 1;

// What the walk needs of the clip: the reader's state after its open.
struct RECORD_LAYOUT {
    int family = 0;
    int headerSize = 0;
    int keyCheckBlockSize = 16;
    int formatVersion = 0;
    uint64_t firstRecord = 0;  // offset past the file header
};

class CRecordIndex {
public:
    CRecordIndex() = default;
    ~CRecordIndex() { Cancel(); }
    CRecordIndex(const CRecordIndex&) = delete;
    CRecordIndex& operator=(const CRecordIndex&) = delete;

    // Starts building the index of the clip on a thread of its own; a
    // previous index is cancelled and dropped first.
    void Start(const std::string& path, const RECORD_LAYOUT& layout);
    // Builds it on the calling thread (the headless tool, tests).
    void Build(const std::string& path, const RECORD_LAYOUT& layout);
    // Stops the build, waits for its thread and drops everything.
    void Cancel();

    // The walk has ended (end of file, or a record it cannot pass).
    bool Complete() const { return m_complete.load(std::memory_order_acquire); }
    // A background build is under way (started, neither complete nor
    // cancelled): a lookup that misses may be answered later.
    bool Building() const { return m_building.load(std::memory_order_acquire); }
    // It ended on a record it cannot pass (truncated or damaged clip).
    bool Damaged() const { return m_damaged.load(std::memory_order_acquire); }

    // Where the header walk stands after skipping n records: true with the
    // offset when known; false while the index has not got there yet, and
    // false with *beyond set when the walk would fail (n past the end).
    bool PositionAfter(uint64_t n, uint64_t* offset, bool* beyond = nullptr) const;

    // Records passed so far (all of them once complete).
    uint64_t RecordCount() const;
    // Video records passed so far.
    uint64_t VideoCount() const;
    // Record number (0-based) of video frame v (0-based), or false.
    bool VideoRecord(uint64_t v, uint64_t* record) const;
    // The entry of record r, or false.
    bool Entry(uint64_t r, RECORD_ENTRY* entry) const;
    // The last key frame at or before video frame v, or -1 when none.
    int64_t KeyFrameAtOrBefore(uint64_t v) const;
    // The first key frame at or after video frame v, or -1 when none.
    int64_t KeyFrameAtOrAfter(uint64_t v) const;
    // The last key frame at or before video frame v flagged as it may carry
    // stream headers, or -1 when none.
    int64_t HeaderFrameAtOrBefore(uint64_t v) const;
    // The video frame of record r (0-based), or -1 when r is no video record.
    int64_t VideoFrameOfRecord(uint64_t r) const;
    // The first video frame recorded at or after time t, else the last one
    // before it; -1 without video.
    int64_t VideoFrameAtTime(uint32_t t) const;
    // Mean distance of key frames in video frames (0 with fewer than two).
    double KeyFrameInterval() const;
    // Bytes the index holds.
    size_t MemoryBytes() const;

private:
    void Walk(std::string path, RECORD_LAYOUT layout);
    void Reset();
    void CancelLocked();

    std::mutex m_control;          // Start and Cancel, from any thread
    mutable std::mutex m_mutex;    // the tables
    std::vector<RECORD_ENTRY> m_entries;   // every record passed
    std::vector<uint32_t> m_video;         // record number of each video frame
    std::vector<uint32_t> m_keys;          // video frame number of each key frame
    std::vector<uint32_t> m_headerKeys;    // those of them flagged RECORD_MAY_CARRY_HEADERS
    uint64_t m_end = 0;                    // offset after the last record passed
    std::atomic<bool> m_complete{false}, m_damaged{false}, m_cancel{false}, m_building{false};
    std::thread m_thread;
};
