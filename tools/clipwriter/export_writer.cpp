// CExportWriter: file header, frame headers, check values, payloads.
#include "tools/clipwriter/export_writer.h"

#include <cstring>

#include "app/clipfiles/crc16.h"
#include "app/clipfiles/md5.h"
#include "app/clipfiles/model_codes.h"

CExportWriter::~CExportWriter()
{
    if (m_file)
        std::fclose(m_file);
}

void CExportWriter::Put32(uint8_t* p, uint32_t v) const
{
    if (ExportFamilyIsBigEndian(m_family)) {
        p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
    } else {
        p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
    }
}

bool CExportWriter::WriteBytes(const void* data, size_t n)
{
    if (n && std::fwrite(data, 1, n, m_file) != n) {
        m_error = "write failed";
        return false;
    }
    m_offset += n;
    return true;
}

bool CExportWriter::Create(const std::string& path, const EXPORT_FILE_OPTIONS& options)
{
    const EXPORT_MODEL* model = FindExportModelByName(options.model.c_str());
    if (!model) {
        m_error = "unknown model " + options.model;
        return false;
    }
    m_options = options;
    m_family = model->family;
    m_headerSize = model->headerSize;
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file) {
        m_error = "cannot create " + path;
        return false;
    }
    m_offset = 0;
    m_records.clear();

    uint8_t head[64] = {};
    std::memcpy(head + 8, model->code, 8);
    if (m_family == 2)
        return WriteBytes(head, 16);
    Put32(head + 16, options.formatVersion);
    Put32(head + 20, options.keyCheckBlockSize);
    if (!options.infoTag.empty()) {
        std::memcpy(head + 32, options.infoTag.data(), std::min<size_t>(4, options.infoTag.size()));
        if (options.infoTag == "IPCH")
            Put32(head + 36, options.ipCamera);
        else
            std::memcpy(head + 36, options.bank.data(), std::min<size_t>(12, options.bank.size()));
    }
    return WriteBytes(head, 64);
}

bool CExportWriter::Write(const EXPORT_RECORD& r, const uint8_t* payload, size_t length)
{
    if (!m_file)
        return false;
    uint8_t h[64] = {};
    Put32(h + 0, r.time);
    Put32(h + 4, r.micros);
    h[8] = r.type;
    h[9] = r.standard;
    h[10] = r.kind;
    Put32(h + 12, r.camera);
    Put32(h + 16, r.mode);
    Put32(h + 20, r.tickLow);
    Put32(h + 24, r.tickHigh);
    Put32(h + 28, r.payloadLengthField >= 0 ? uint32_t(r.payloadLengthField) : uint32_t(length));
    Put32(h + 32, r.codedLength >= 0 ? uint32_t(r.codedLength) : uint32_t(length));
    Put32(h + 36, r.width);
    Put32(h + 40, r.height);
    if (m_headerSize == 64) {
        std::memcpy(h + 48, r.codecName.data(), std::min<size_t>(8, r.codecName.size()));
        h[56] = uint8_t(r.audioRate >> 8), h[57] = uint8_t(r.audioRate);
        h[58] = uint8_t(r.audioBits >> 8), h[59] = uint8_t(r.audioBits);
    }
    WRITTEN_RECORD w{m_offset, 0, uint32_t(length), r.type, r.kind};
    if (!WriteBytes(h, size_t(m_headerSize)))
        return false;

    const bool keyBlock = m_family == 4 ? m_options.keyCheckBlockSize == 16 : true;
    if (r.type == 1 && r.kind == 0 && keyBlock) {
        uint8_t digest[16];
        ComputeMd5(payload, length, digest);
        if (!WriteBytes(digest, 16))
            return false;
    } else if (r.type == 1 && r.kind == 1 && m_family != 2 && m_options.formatVersion >= 2) {
        const uint16_t crc = Crc16(0, payload, length);
        const uint8_t be[2] = {uint8_t(crc >> 8), uint8_t(crc)};
        if (!WriteBytes(be, 2))
            return false;
    }
    w.payloadOffset = m_offset;
    if (!WriteBytes(payload, length))
        return false;
    m_records.push_back(w);
    return true;
}

bool CExportWriter::Finish()
{
    if (!m_file)
        return false;
    const uint32_t total = m_options.totalRecords >= 0 ? uint32_t(m_options.totalRecords)
                                                       : uint32_t(m_records.size());
    uint8_t count[4];
    Put32(count, total);
    bool ok = std::fseek(m_file, 0, SEEK_SET) == 0 && std::fwrite(count, 1, 4, m_file) == 4;
    ok = std::fclose(m_file) == 0 && ok;
    m_file = nullptr;
    if (!ok)
        m_error = "cannot finish the clip";
    return ok;
}
