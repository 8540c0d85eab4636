// CClipWalker: walks an export clip record by record with the reader, as
// playback reads it, handing each video frame and audio block to the caller.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "app/clipfiles/export_reader.h"
#include "app/clipfiles/record_index.h"
#include "app/walk/walk_end.h"
#include "app/walk/walk_queue.h"

class CClipWalker {
public:
    // Told how far a large clip (over 64 MiB) has been read, in bytes, from
    // the reading thread. Set once, before any walk starts; null for none.
    using ReadProgressFn = void (*)(uint64_t done, uint64_t total);
    static void SetReadProgress(ReadProgressFn fn);

    using RecordFn = std::function<void(const FRAME_RECORD&)>;

    CClipWalker() : m_reader(&m_window, &m_queue) {}

    // Opens the clip and reads it to its end. onVideo and onAudio see each
    // record before it is dropped; either may be empty. Returns true when the
    // clip was read to its end, also when the file ends inside a frame header
    // (TailCut() says how many bytes of it there are); else Error() says why
    // and Opened() tells whether the file header could be read. Shows
    // progress on the progress line when the clip is large.
    bool Run(const std::string& path, const RecordFn& onVideo, const RecordFn& onAudio);

    // As Run, but each video record is handed over with its payload block
    // (audio is dropped): the caller may pass it to another thread and
    // gives the block back through Recycle, from any thread.
    using TakeFn = std::function<void(WALK_RECORD&&)>;
    bool RunTaking(const std::string& path, const TakeFn& onVideo);
    void Recycle(WALK_BLOCK&& block) { m_queue.Recycle(std::move(block)); }

    // The video frames from frame `from` to frame `to` (inclusive; 0-based
    // video frame numbers, every video record counting) by the exact-seek
    // path: the clip's record index gives the key frame at or before the
    // first of them, the reader starts there, and reading stops after the
    // last. onVideo gets each record read and its frame number (numbers
    // below `from` are to be decoded, not shown). Without a key frame, or
    // when the index stops early (a damaged clip), it falls back to Run,
    // numbering every video record: the caller drops those out of range.
    // When the key frame may lack the stream headers that an earlier key
    // frame carries, that earlier record comes first, as kHeadersOnly: to
    // be decoded for its headers only.
    static constexpr long long kHeadersOnly = -2;
    using NumberedFn = std::function<void(const FRAME_RECORD&, long long picture)>;
    bool RunPictures(const std::string& path, long long from, long long to, const NumberedFn& onVideo);
    // As RunPictures, handing each record over with its block as RunTaking
    // does.
    using NumberedTakeFn = std::function<void(WALK_RECORD&&, long long picture)>;
    bool RunPicturesTaking(const std::string& path, long long from, long long to, const NumberedTakeFn& onVideo);

    // A flag that ends a walk between batches when it turns true (the walk
    // then fails with the error "stopped"); null for none.
    void SetStop(const std::atomic<bool>* stop) { m_stop = stop; }

    bool Opened() const { return m_opened; }
    const std::string& Error() const { return m_error; }
    size_t TailCut() const { return m_tailCut; }
    WALK_END End() const { return {m_opened, m_complete, m_tailCut, m_error}; }
    const CExportReader& Reader() const { return m_reader; }

private:
    // Opens the clip afresh; false with Error() set when it cannot.
    bool Open(const std::string& path);
    // Reads to the end; drain empties the queue after each batch and
    // returns whether it found any record.
    bool ReadAll(const std::function<bool()>& drain);
    // RunPictures' walk: fullWalk when the index cannot be used, else take
    // for each video record read from the key frame on, with its frame
    // number (-1 past the last), to drop it from the queue.
    bool ReadPictures(const std::string& path, long long from, long long to, const std::function<bool()>& fullWalk,
                      const std::function<void(long long picture)>& take);
    // Reads video frame `video` alone and passes it to take as kHeadersOnly.
    bool TakeHeaderRecord(const CRecordIndex& index, uint64_t video,
                          const std::function<void(long long picture)>& take);

    // The walk has no window: clip facts and invalid-file reports are
    // dropped, the callers report from Error() and the reader.
    class CQuietReport : public CClipReport {
    public:
        void ReportInvalidFile(const std::string&) override {}
        void ClearClipTotal() override {}
        void SetClipFacts(int, int, const std::string&, const std::string&) override {}
    };

    CQuietReport m_window;
    CWalkQueue m_queue;
    CExportReader m_reader;
    const std::atomic<bool>* m_stop = nullptr;
    bool m_opened = false, m_complete = false;
    size_t m_tailCut = 0;
    std::string m_error;
};
