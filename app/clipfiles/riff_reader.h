// CRiffAviFile: our own reader of RIFF AVI files, the few services the AVI
// clip reader needs: streams with their handler, start, length, scale and
// rate; file-level data chunks by id; video samples; runs of audio samples.
// Samples are found through the OpenDML "indx" index, else "idx1", else a
// walk of the "movi" list. Every size is bounded by the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Four-character code as a little-endian word ("QVV1" -> 0x31565651).
constexpr uint32_t FourCc(const char c[5])
{
    return uint32_t(uint8_t(c[0])) | uint32_t(uint8_t(c[1])) << 8 | uint32_t(uint8_t(c[2])) << 16 |
           uint32_t(uint8_t(c[3])) << 24;
}

// Results of the read operations.
enum RiffResult : int {
    RIFF_OK = 0,
    RIFF_ERROR = 1,         // the file or the sample cannot be read
    RIFF_TOO_SMALL = 2,     // the sample does not fit the buffer (nothing copied)
    RIFF_NO_DATA = 3,       // no such chunk or stream
    RIFF_NO_MEMORY = 4,
};

struct RIFF_STREAM_INFO {
    uint32_t type = 0;       // "vids", "auds", ...
    uint32_t handler = 0;    // fccHandler of the stream header
    uint32_t scale = 0;
    uint32_t rate = 0;
    uint32_t start = 0;
    uint32_t length = 0;
    uint32_t sampleSize = 0; // bytes per sample (audio: at least 1)
};

class CRiffAviFile {
public:
    // Which index Open prefers (tests pin one; playback takes the first found).
    enum class IndexSource { Auto, Idx1Only, ScanOnly };

    CRiffAviFile() = default;
    ~CRiffAviFile() { Close(); }
    CRiffAviFile(const CRiffAviFile&) = delete;
    CRiffAviFile& operator=(const CRiffAviFile&) = delete;

    // RIFF_OK, RIFF_ERROR (not an AVI file we can bound, or unreadable) or
    // RIFF_NO_MEMORY.
    int Open(const std::string& path, IndexSource source = IndexSource::Auto);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    size_t StreamCount() const { return m_streams.size(); }
    // First stream of the type, or -1.
    int FindStream(uint32_t type) const;
    const RIFF_STREAM_INFO& StreamInfo(int stream) const { return m_streams[size_t(stream)].info; }
    // Chunks the index lists for the stream.
    size_t SampleChunkCount(int stream) const { return m_streams[size_t(stream)].chunks.size(); }
    // Bytes of all the stream's chunks.
    uint64_t StreamBytes(int stream) const { return m_streams[size_t(stream)].totalBytes; }

    // Copies up to capacity bytes of the file-level chunk "id" (at the RIFF
    // level or in the header list); *delivered gets the bytes copied.
    int ReadData(uint32_t id, uint8_t* buffer, size_t capacity, size_t* delivered);

    // One sample (chunk) of a stream. RIFF_TOO_SMALL when it is larger than
    // capacity; *size gets the sample's size in either case.
    int ReadSample(int stream, uint32_t sample, uint8_t* buffer, size_t capacity, size_t* size);
    // The first bytes of a sample, at most capacity of them; *delivered
    // gets the bytes copied.
    int ReadSamplePrefix(int stream, uint32_t sample, uint8_t* buffer, size_t capacity, size_t* delivered);

    // count samples of sampleSize bytes from sample start, across chunks,
    // at most capacity bytes; *delivered gets the bytes copied (fewer at the
    // end of the stream's data, 0 past it).
    int ReadSamples(int stream, uint64_t start, uint64_t count, uint8_t* buffer, size_t capacity,
                    size_t* delivered);

    // Time of a sample in ms: sample * scale * 1000 / rate, in 64 bits.
    int64_t SampleToTimeMs(int stream, uint32_t sample) const;

private:
    struct Chunk {
        uint64_t offset;  // of the data, past the chunk header
        uint32_t size;
        uint64_t before;  // stream bytes in the chunks before this one
    };
    struct Stream {
        RIFF_STREAM_INFO info;
        uint64_t superIndex = 0;  // offset of the "indx" data, 0 when none
        uint32_t superIndexSize = 0;
        std::vector<Chunk> chunks;
        uint64_t totalBytes = 0;
    };
    // The chunk of a sample, or nullptr with the status to return.
    const Chunk* FindChunk(int stream, uint32_t sample, int* status) const;
    struct DataChunk {
        uint32_t id;
        uint64_t offset;
        uint32_t size;
    };

    bool ReadAt(uint64_t offset, void* buffer, size_t length) const;
    bool ParseHeaderList(uint64_t offset, uint64_t end);
    bool ParseStreamList(uint64_t offset, uint64_t end);
    bool LoadSuperIndex(Stream& s, int number);
    bool LoadIdx1(uint64_t offset, uint32_t size);
    bool ScanMovi(uint64_t offset, uint64_t end);
    void AddChunk(int stream, uint64_t offset, uint32_t size);
    int StreamOfChunkId(uint32_t id) const;

    int m_fd = -1;
    uint64_t m_fileSize = 0;
    std::vector<Stream> m_streams;
    std::vector<DataChunk> m_data;
    uint64_t m_moviList = 0;  // offset of the "movi" code
    uint64_t m_moviEnd = 0;
    std::vector<std::pair<uint64_t, uint64_t>> m_moreMovi;  // "movi" lists of AVIX parts
};
