// The recorder models of the export container: model code, family and
// frame-header size.
#pragma once

#include <cstdint>

struct EXPORT_MODEL {
    char code[8];    // NUL-padded, compared over all 8 bytes
    int family;      // 2, 4 or 5
    int headerSize;  // frame-header bytes: 48 or 64
};

// The model whose 8-byte code equals code exactly, or nullptr.
const EXPORT_MODEL* FindExportModel(const uint8_t code[8]);
// The model named by a C string ("QM2070"), or nullptr.
const EXPORT_MODEL* FindExportModelByName(const char* name);

// Families 2 and 5 store numbers big-endian, family 4 little-endian.
inline bool ExportFamilyIsBigEndian(int family) { return family == 2 || family == 5; }
