// The layout of the recorders' multi-stream frames: a 4-byte head, then one
// record per sub-stream at a 4-byte aligned offset (coded length LE32,
// sequence and reference numbers LE16, the coded bytes). Bounds only: used
// by the multi-stream decode, the stream-header notes and the fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>

struct MULTISTREAM_HEAD {
    int standard = 0;  // byte 0: 0 NTSC (240 rows), 1 or 2 PAL (288 rows)
    int count = 0;     // sub-streams: 1, 2 or 4 (1 when not multi)
    int type = 0;      // byte 2: frame type, 0 a key frame
    int typed = 0;     // byte 3: records before it have the frame type, later ones type 0
};

// False when the frame is shorter than its head or bytes 0 or 1 are above 2.
bool ReadMultiStreamHead(const uint8_t* data, size_t length, bool multi, MULTISTREAM_HEAD* head);

struct MULTISTREAM_RECORD {
    size_t offset = 0;         // of the record's 8-byte header in the frame
    uint32_t codedLength = 0;  // 1 .. 0x7FFFFFF0
    int sequence = 0;
    int reference = 0;
};

// The record at data[0] with length bytes left in the frame; false when its
// header or its coded bytes do not fit, or it codes nothing.
bool ReadSubStreamRecord(const uint8_t* data, size_t length, MULTISTREAM_RECORD* record);

// The records of the frame in order (at most head.count) as far as their
// bounds hold; returns how many. Offsets are relative to data.
int SplitMultiStream(const uint8_t* data, size_t length, const MULTISTREAM_HEAD& head, MULTISTREAM_RECORD records[4]);
