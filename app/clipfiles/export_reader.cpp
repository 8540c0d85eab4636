// CExportReader: the export container, family by family.
#include "app/clipfiles/export_reader.h"

#include <sys/stat.h>

#include <cstring>
#include <new>

#include "app/clipfiles/model_codes.h"
#include "platform/last_error.h"

namespace {

bool BigEndianFamily(int family) { return ExportFamilyIsBigEndian(family); }

uint32_t Load32(const uint8_t* p, bool bigEndian)
{
    return bigEndian ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                     : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

}  // namespace

CExportReader::CExportReader(CClipReport* window, CRecordSink* queue)
    : m_window(window),
      m_queue(queue),
      m_assembly(new uint8_t[AUDIO_ASSEMBLY_SIZE]()),
      // Not cleared: every use reads only the bytes just read into it, and
      // clearing 9 MB would touch every page of it before the first frame.
      m_payload(new uint8_t[PAYLOAD_BUFFER_SIZE])
{
}

CExportReader::~CExportReader() { Close(); }

void CExportReader::Close()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

void CExportReader::Reset()
{
    m_frameInterval = 33;
    m_videoTickMemory = 0;
    m_audioBaseTick = 0;
    m_audioBlockCount = 0;
    m_assemblyLength = 0;
    m_assemblyStamp = TIME_STAMP{};
    m_lastAudioStamp = TIME_STAMP{};
    m_recordIndex = 0;
    m_trailingBytes = 0;
    m_stats = Stats{};
}

uint64_t CExportReader::Position() const
{
    if (!m_file)
        return 0;
    const off_t pos = ftello(m_file);
    return pos < 0 ? 0 : uint64_t(pos);
}

CExportReader::Got CExportReader::ReadExact(void* dst, size_t n, size_t* got)
{
    const size_t r = n ? std::fread(dst, 1, n, m_file) : 0;
    if (got)
        *got = r;
    if (r == n)
        return Got::Ok;
    return std::ferror(m_file) ? Got::Error : Got::Short;
}

bool CExportReader::SkipBytes(uint64_t n)
{
    const off_t pos = ftello(m_file);
    if (pos < 0 || uint64_t(pos) + n > m_fileSize)
        return false;
    return fseeko(m_file, off_t(n), SEEK_CUR) == 0;
}

bool CExportReader::Fail(const std::string& detail)
{
    m_errorDetail = detail;
    SetLastError(ERROR_INVALID_DATA);
    if (m_window)
        m_window->ReportInvalidFile(detail);
    return false;
}

bool CExportReader::Open(const std::string& path)
{
    Close();
    m_errorDetail.clear();
    m_cutHeader = 0;
    m_stats = Stats{};
    if (m_window)
        m_window->ClearClipTotal();

    m_file = std::fopen(path.c_str(), "rb");
    if (!m_file)
        return Fail("cannot open " + path + ": " + std::strerror(errno));
    struct stat st {};
    if (fstat(fileno(m_file), &st) != 0 || !S_ISREG(st.st_mode)) {
        Close();
        return Fail(path + " is not a regular file");
    }
    m_fileSize = uint64_t(st.st_size);
    constexpr size_t kStreamBuffer = 1 << 16;
    if (!m_streamBuffer)
        m_streamBuffer.reset(new char[kStreamBuffer]);
    std::setvbuf(m_file, m_streamBuffer.get(), _IOFBF, kStreamBuffer);

    if (!ReadFileHeader()) {
        Close();
        return false;
    }
    if (m_window) {
        m_window->SetClipFacts(int(m_totalRecords), m_ipCamera, m_bankName, path);
    }
    SetLastError(0);
    return true;
}

bool CExportReader::ReadFileHeader()
{
    uint8_t head[16];
    if (ReadExact(head, 16) != Got::Ok)
        return Fail("file header too short");

    m_timeMode = TIME_MODE_TICKS;
    m_ipCamera = 0;
    m_formatVersion = 0;
    m_bankName.clear();
    std::memcpy(m_modelCode, head + 8, 8);
    m_modelCode[8] = 0;

    const EXPORT_MODEL* model = FindExportModel(head + 8);
    if (!model)
        return Fail("unknown model code");

    m_family = model->family;
    const bool be = BigEndianFamily(m_family);
    m_totalRecords = Load32(head, be);
    if (m_family == 5)
        m_timeMode = TIME_MODE_CLOCK;
    m_headerSize = model->headerSize;
    if (m_family == 2) {
        m_keyCheckBlockSize = 16;
        return true;
    }

    uint8_t rest[48];
    if (ReadExact(rest, sizeof rest) != Got::Ok)
        return Fail("file header too short");
    m_formatVersion = int(Load32(rest + 0, be));
    m_keyCheckBlockSize = int(Load32(rest + 4, be));
    if (m_family == 5)
        m_keyCheckBlockSize = 16;
    const uint8_t* info = rest + 16;  // file offset 32
    if (std::memcmp(info, "IPCH", 4) == 0) {
        const uint32_t camera = Load32(info + 4, be);
        if (camera == 1 || camera == 2)
            m_ipCamera = int(camera);
    } else if (std::memcmp(info, "BANK", 4) == 0) {
        const char* name = reinterpret_cast<const char*>(info + 4);
        m_bankName.assign(name, strnlen(name, 12));
    }
    return true;
}

bool CExportReader::Rewind()
{
    if (!m_file)
        return false;
    if (fseeko(m_file, 0, SEEK_SET) != 0)
        return false;
    uint8_t head[64];
    return ReadExact(head, m_family == 2 ? 16 : 64) == Got::Ok;
}

bool CExportReader::SeekToEnd()
{
    if (!m_file)
        return false;
    return fseeko(m_file, 0, SEEK_END) == 0;
}

bool CExportReader::SeekToOffset(uint64_t offset)
{
    if (!m_file || offset > m_fileSize)
        return false;
    return fseeko(m_file, off_t(offset), SEEK_SET) == 0;
}

RECORD_LAYOUT CExportReader::Layout() const
{
    RECORD_LAYOUT layout;
    layout.family = m_family;
    layout.headerSize = m_headerSize;
    layout.keyCheckBlockSize = m_keyCheckBlockSize;
    layout.formatVersion = m_formatVersion;
    layout.firstRecord = m_family == 2 ? 16 : 64;
    return layout;
}

FRAME_HEADER CExportReader::NormalizeFrameHeader(const uint8_t raw[64], int family)
{
    FRAME_HEADER h;
    std::memcpy(&h, raw, sizeof h);
    if (BigEndianFamily(family)) {
        uint32_t* words = reinterpret_cast<uint32_t*>(&h);
        for (int i = 0; i < 12; ++i) {
            if (i != 2)
                words[i] = __builtin_bswap32(words[i]);
        }
    }

    if (family == 5 && h.type == RECORD_AUDIO) {
        h.stampLow = h.micros;
        h.stampHigh = h.time;
    }
    if (family == 4 && h.type == RECORD_VIDEO) {
        if (m_videoTickMemory == 0) {
            m_videoTickMemory = h.stampLow;
        } else if (h.stampLow == m_videoTickMemory) {
            ++m_videoTickMemory;
            h.stampLow = m_videoTickMemory;
        } else {
            m_videoTickMemory = h.stampLow;
        }
    }
    if (family == 4 && h.type == RECORD_AUDIO) {
        const uint32_t k = m_frameInterval == 33 ? 6 : 5;
        if (m_audioBlockCount == 0) {
            m_audioBaseTick = h.stampLow;
        } else if (m_audioBlockCount * k + m_audioBaseTick < h.stampLow) {
            m_audioBlockCount = 0;
            m_audioBaseTick = h.stampLow;
        } else {
            h.stampLow = m_audioBlockCount * k + m_audioBaseTick;
        }
        ++m_audioBlockCount;
    }
    if (h.type == RECORD_VIDEO) {
        const uint32_t code = ClassifyResolution(h.width, h.height);
        if (code & RESOLUTION_NTSC) {
            m_frameInterval = 33;
            h.standard = STANDARD_NTSC;
        } else if (code & RESOLUTION_PAL) {
            m_frameInterval = 40;
            h.standard = STANDARD_PAL;
        }
    }
    return h;
}

bool CExportReader::QueueAudioPiece(const FRAME_HEADER& h, bool* queued)
{
    *queued = false;
    if (m_assemblyLength == 0)
        std::memset(m_assembly.get(), 0, AUDIO_ASSEMBLY_SIZE);
    if (m_assemblyLength + h.payloadLength > AUDIO_RECORD_MAX)
        return Fail("audio block of " + std::to_string(m_assemblyLength + h.payloadLength) +
                    " bytes exceeds " + std::to_string(AUDIO_RECORD_MAX));
    std::memcpy(m_assembly.get() + m_assemblyLength, m_payload.get(), h.payloadLength);
    m_assemblyLength += h.payloadLength;
    if (m_assemblyLength >= AUDIO_BLOCK_THRESHOLD) {
        FRAME_HEADER block = h;
        block.payloadLength = uint32_t(m_assemblyLength);
        if (!m_queue->PushAudio(m_family, m_timeMode, m_assemblyStamp, block, m_assembly.get())) {
            m_errorDetail = "out of memory";
            SetLastError(ERROR_OUT_OF_MEMORY);
            return false;
        }
        m_assemblyLength = 0;
        *queued = true;
    }
    return true;
}

int CExportReader::ReadRecords(int count, int countMode, int limitMode)
{
    m_trailingBytes = 0;
    if (!m_file) {
        SetLastError(ERROR_INVALID_DATA);
        return 0;
    }
    int counted = 0;
    int headersRead = 0;
    bool haveReference = false;
    TIME_STAMP reference;
    const std::string where = " of record ";

    for (;;) {
        uint8_t raw[64] = {};
        size_t got = 0;
        const Got r = ReadExact(raw, size_t(m_headerSize), &got);
        ++m_recordIndex;
        if (r == Got::Error) {
            Fail("read error in record " + std::to_string(m_recordIndex));
            return 0;
        }
        if (r == Got::Short) {
            m_trailingBytes = got;
            if (got)
                m_cutHeader = got;
            SetLastError(got ? ERROR_INVALID_DATA : ERROR_END_OF_FILE);
            return counted;
        }
        ++headersRead;
        const FRAME_HEADER h = NormalizeFrameHeader(raw, m_family);
        const std::string index = std::to_string(m_recordIndex);

        if (h.payloadLength > PAYLOAD_BUFFER_SIZE) {
            Fail("payload length " + std::to_string(h.payloadLength) + where + index +
                 " exceeds the payload buffer");
            return 0;
        }

        TIME_STAMP stamp;
        bool counts = false;
        if (h.type == RECORD_AUDIO) {
            ++m_stats.audio;
            stamp = {h.stampLow, h.stampHigh};
            bool duplicate = false;
            if (m_timeMode == TIME_MODE_TICKS) {
                duplicate = stamp == m_lastAudioStamp;
                m_stats.audioDuplicates += duplicate ? 1 : 0;
                if (!duplicate)
                    m_lastAudioStamp = stamp;
            }
            if (m_assemblyLength == 0)
                m_assemblyStamp = stamp;
            if (ReadExact(m_payload.get(), h.payloadLength) != Got::Ok) {
                Fail("short payload" + where + index);
                return 0;
            }
            if (!duplicate) {
                bool queued = false;
                if (!QueueAudioPiece(h, &queued))
                    return 0;
                counts = queued && countMode != COUNT_VIDEO;
            }
        } else if (h.type == RECORD_VIDEO) {
            ++m_stats.video;
            if (m_timeMode == TIME_MODE_TICKS)
                stamp = {h.stampLow, h.stampHigh};
            else
                stamp = {h.micros, h.time};
            uint8_t checkBlock[16] = {};
            uint16_t checkValue = 0;
            if (h.kind == FRAME_KEY && m_keyCheckBlockSize == 16) {
                if (ReadExact(checkBlock, 16) != Got::Ok) {
                    Fail("short check block" + where + index);
                    return 0;
                }
            } else if (h.kind == FRAME_DELTA && m_formatVersion >= 2) {
                uint8_t be[2];
                if (ReadExact(be, 2) != Got::Ok) {
                    Fail("short check value" + where + index);
                    return 0;
                }
                checkValue = uint16_t(be[0] << 8 | be[1]);
            }
            if (ReadExact(m_payload.get(), h.payloadLength) != Got::Ok) {
                Fail("short payload" + where + index);
                return 0;
            }
            if (!m_queue->PushVideo(m_family, m_timeMode, stamp, h, checkBlock, checkValue,
                                    m_recordIndex, m_payload.get())) {
                m_errorDetail = "out of memory";
                SetLastError(ERROR_OUT_OF_MEMORY);
                return 0;
            }
            counts = countMode != COUNT_AUDIO;
        } else {
            ++m_stats.other;
            if (ReadExact(m_payload.get(), h.payloadLength) != Got::Ok) {
                Fail("short payload" + where + index);
                return 0;
            }
        }
        if (counts)
            ++counted;

        if (limitMode == LIMIT_RECORDS) {
            if (counted >= count || headersRead > count + 30)
                break;
        } else if (limitMode == LIMIT_SECONDS) {
            const bool hasStamp = h.type == RECORD_AUDIO || h.type == RECORD_VIDEO;
            if (hasStamp && !haveReference && (stamp.low != 0 || stamp.high != 0)) {
                reference = stamp;
                haveReference = true;
            }
            const int64_t limitMs = int64_t(count) * 1000;
            if (haveReference && hasStamp &&
                StampDiffMs(reference, stamp, m_timeMode, m_frameInterval) > limitMs)
                break;
            if (int64_t(headersRead) * 20 > limitMs)
                break;
        }
    }
    SetLastError(0);
    return counted;
}

bool CExportReader::SkipRecords(int n)
{
    if (!m_file)
        return false;
    const bool be = BigEndianFamily(m_family);
    for (int i = 0; i < n; ++i) {
        uint8_t raw[64] = {};
        if (ReadExact(raw, size_t(m_headerSize)) != Got::Ok) {
            m_errorDetail = "end of file while skipping";
            return false;
        }
        const uint32_t payloadLength = Load32(raw + 28, be);
        uint64_t extra = 0;
        if (raw[8] == RECORD_VIDEO) {
            if (raw[10] == FRAME_KEY && m_keyCheckBlockSize == 16)
                extra = 16;
            else if (raw[10] == FRAME_DELTA && m_formatVersion >= 2)
                extra = 2;
        }
        if (!SkipBytes(extra + payloadLength)) {
            m_errorDetail = "short record while skipping";
            return false;
        }
    }
    return true;
}
