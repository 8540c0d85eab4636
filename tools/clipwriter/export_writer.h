// CExportWriter: writes export clips record by record in a model's byte
// order, with the key-frame digests and delta CRCs the reader expects.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct EXPORT_FILE_OPTIONS {
    std::string model = "QM2070";  // up to 8 characters, NUL-padded
    uint32_t formatVersion = 2;    // 2 or more: delta frames carry a CRC
    uint32_t keyCheckBlockSize = 16;
    std::string infoTag;           // "IPCH", "BANK" or empty
    uint32_t ipCamera = 0;
    std::string bank;              // up to 12 characters
    int64_t totalRecords = -1;     // -1: the number of records written
};

// One record's header fields, in host order. Stamps go where the model's
// time-stamp form puts them: ticks at offset 20/24, clock form in the
// time/micros fields.
struct EXPORT_RECORD {
    uint8_t type = 1;      // 1 video, 2 audio
    uint8_t standard = 1;  // 0 NTSC, 1 PAL
    uint8_t kind = 0;      // 0 key, 1 delta
    uint32_t camera = 0;
    uint32_t mode = 0;
    uint32_t time = 0;     // seconds since 1970
    uint32_t micros = 0;
    uint32_t tickLow = 0;
    uint32_t tickHigh = 0;
    int64_t codedLength = -1;  // -1: the payload length
    uint32_t width = 0;
    uint32_t height = 0;
    std::string codecName;     // 64-byte headers only
    uint16_t audioRate = 0;
    uint16_t audioBits = 0;
    int64_t payloadLengthField = -1;  // -1: the real length (damage tests set it)
};

// Where one record sits in the file.
struct WRITTEN_RECORD {
    uint64_t headerOffset;
    uint64_t payloadOffset;
    uint32_t payloadLength;
    uint8_t type;
    uint8_t kind;
};

class CExportWriter {
public:
    CExportWriter() = default;
    ~CExportWriter();
    CExportWriter(const CExportWriter&) = delete;
    CExportWriter& operator=(const CExportWriter&) = delete;

    // Fails for an unknown model name or a file that cannot be created.
    bool Create(const std::string& path, const EXPORT_FILE_OPTIONS& options);
    bool Write(const EXPORT_RECORD& record, const uint8_t* payload, size_t length);
    // Patches the total record count and closes the file.
    bool Finish();

    int Family() const { return m_family; }
    int HeaderSize() const { return m_headerSize; }
    const std::vector<WRITTEN_RECORD>& Records() const { return m_records; }
    const std::string& Error() const { return m_error; }

private:
    void Put32(uint8_t* p, uint32_t v) const;
    bool WriteBytes(const void* data, size_t n);

    std::FILE* m_file = nullptr;
    EXPORT_FILE_OPTIONS m_options;
    int m_family = 0;
    int m_headerSize = 0;
    uint64_t m_offset = 0;
    std::vector<WRITTEN_RECORD> m_records;
    std::string m_error;
};
