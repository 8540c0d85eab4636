// CExportReader: opens an export clip, identifies its recorder family from
// the model code, walks its records, normalises every frame header and
// queues video frames and assembled audio blocks. The caller holds the
// playback thread's file lock around every call that touches the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "app/clipfiles/frame_header.h"
#include "app/clipfiles/record_index.h"
#include "app/clipfiles/record_sink.h"

// ReadRecords count and limit modes.
enum : int {
    COUNT_ALL = 0,         // video records and queued audio blocks
    COUNT_VIDEO = 1,
    COUNT_AUDIO = 2,
    LIMIT_RECORDS = 0,     // stop after count counted records
    LIMIT_SECONDS = 1,     // stop after count seconds of clip time
    LIMIT_END_OF_FILE = 2, // read to the end
};

inline constexpr size_t PAYLOAD_BUFFER_SIZE = 9437185;
inline constexpr size_t AUDIO_ASSEMBLY_SIZE = 64001;
inline constexpr size_t AUDIO_BLOCK_THRESHOLD = 512;

class CExportReader {
public:
    CExportReader(CClipReport* window, CRecordSink* queue);
    ~CExportReader();
    CExportReader(const CExportReader&) = delete;
    CExportReader& operator=(const CExportReader&) = delete;

    // Opens the clip and reads its file header. On failure reports the file
    // as invalid and leaves the reader closed. On success the position is at
    // the first record and the window holds the clip's total, IP camera and
    // bank name.
    bool Open(const std::string& path);
    bool IsOpen() const { return m_file != nullptr; }
    void Close();

    // Reads records and queues them until the limit; returns the counted
    // records, 0 at the end with nothing counted and 0 after a read error
    // (reported as an invalid file).
    int ReadRecords(int count, int countMode, int limitMode);
    // Moves over n records of any kind without queueing them.
    bool SkipRecords(int n);
    bool Rewind();
    bool SeekToEnd();
    // Sets the file position to a record's offset (from the record index).
    bool SeekToOffset(uint64_t offset);
    // What the record index needs of the open clip.
    RECORD_LAYOUT Layout() const;

    // The playback thread's reset: frame interval 33, family-4 counters,
    // audio assembly, duplicate-test stamp, record index 0.
    void Reset();

    // Normalises a raw frame header of the given family into host order and
    // applies the family rules (family-5 audio stamps, family-4 tick memory
    // and audio spacing, standard and frame interval from the picture size).
    FRAME_HEADER NormalizeFrameHeader(const uint8_t raw[64], int family);

    int Family() const { return m_family; }
    int FrameHeaderSize() const { return m_headerSize; }
    int FormatVersion() const { return m_formatVersion; }
    int KeyCheckBlockSize() const { return m_keyCheckBlockSize; }
    int TimeMode() const { return m_timeMode; }
    int FrameInterval() const { return m_frameInterval; }
    uint32_t TotalRecords() const { return m_totalRecords; }
    int IpCamera() const { return m_ipCamera; }
    const std::string& BankName() const { return m_bankName; }
    const char* ModelCode() const { return m_modelCode; }

    uint32_t RecordIndex() const { return m_recordIndex; }
    void SetRecordIndex(uint32_t index) { m_recordIndex = index; }

    // Raw records met by ReadRecords since Open or Reset, by type.
    struct Stats {
        uint64_t video = 0;
        uint64_t audio = 0;
        uint64_t audioDuplicates = 0;
        uint64_t other = 0;
    };
    const Stats& RecordStats() const { return m_stats; }
    uint64_t FileSize() const { return m_fileSize; }
    // Current read position, for progress reports.
    uint64_t Position() const;

    // Bytes of an incomplete frame header met at the end of the file by the
    // last ReadRecords (0 when the file ended on a record boundary).
    size_t TrailingBytes() const { return m_trailingBytes; }
    // The same, kept from any read since the open (rewinds and seeks keep it).
    size_t CutHeaderBytes() const { return m_cutHeader; }
    // Why the last open, read or skip failed, for the headless tool.
    const std::string& ErrorDetail() const { return m_errorDetail; }

private:
    enum class Got { Ok, Short, Error };
    Got ReadExact(void* dst, size_t n, size_t* got = nullptr);
    bool SkipBytes(uint64_t n);
    bool Fail(const std::string& detail);
    bool ReadFileHeader();
    bool QueueAudioPiece(const FRAME_HEADER& h, bool* queued);

    CClipReport* m_window;
    CRecordSink* m_queue;
    std::FILE* m_file = nullptr;
    uint64_t m_fileSize = 0;

    char m_modelCode[9] = {};
    int m_family = 0;
    int m_headerSize = 0;
    int m_formatVersion = 0;
    int m_keyCheckBlockSize = 16;
    int m_timeMode = TIME_MODE_TICKS;
    int m_frameInterval = 33;
    uint32_t m_totalRecords = 0;
    int m_ipCamera = 0;
    std::string m_bankName;

    uint32_t m_recordIndex = 0;
    uint32_t m_videoTickMemory = 0;
    uint32_t m_audioBaseTick = 0;
    uint32_t m_audioBlockCount = 0;

    std::unique_ptr<uint8_t[]> m_assembly;  // AUDIO_ASSEMBLY_SIZE
    size_t m_assemblyLength = 0;
    TIME_STAMP m_assemblyStamp;
    TIME_STAMP m_lastAudioStamp;

    std::unique_ptr<uint8_t[]> m_payload;  // PAYLOAD_BUFFER_SIZE
    // The file's stdio buffer, kept from clip to clip (Close closes the file
    // before it goes).
    std::unique_ptr<char[]> m_streamBuffer;
    size_t m_trailingBytes = 0;
    size_t m_cutHeader = 0;
    Stats m_stats;
    std::string m_errorDetail;
};
