// Marker stage of the JPEG encoder: header segments and EOI.
#include "app/still/jpeg_markers.h"

#include <cstring>

#include "app/still/jpeg_encoder.h"
#include "app/still/jpeg_tables.h"

namespace {

uint8_t* Put(uint8_t* p, std::initializer_list<uint8_t> bytes)
{
    for (uint8_t b : bytes)
        *p++ = b;
    return p;
}

uint8_t* Put16(uint8_t* p, int v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
    return p + 2;
}

uint8_t* PutQuant(uint8_t* p, int id, const JPEG_QUANT_TABLE& t)
{
    *p++ = static_cast<uint8_t>(id);
    for (int k = 0; k < 64; ++k)
        *p++ = static_cast<uint8_t>(t.q[kJpegZigZag[k]]);
    return p;
}

uint8_t* PutHuff(uint8_t* p, int cls, const JPEG_HUFF_TABLE& table)
{
    *p++ = static_cast<uint8_t>(cls);
    std::memcpy(p, table.counts, 16);
    std::memcpy(p + 16, table.values, static_cast<size_t>(table.numValues));
    return p + 16 + table.numValues;
}

}  // namespace

void JpegWriteHeader(uint8_t* out, int width, int height, const JPEG_QUANT_TABLE& lum,
                     const JPEG_QUANT_TABLE& chrom)
{
    uint8_t* p = out;
    p = Put(p, {0xFF, 0xD8});
    p = Put(p, {0xFF, 0xFE, 0x00, 0x0C, 'T', 'A', 'R', 'N', 'O', ' ', 'D', 'V', 'R', 0x00});
    p = Put(p, {0xFF, 0xDB, 0x00, 0x84});
    p = PutQuant(p, 0, lum);
    p = PutQuant(p, 1, chrom);
    p = Put(p, {0xFF, 0xC4, 0x01, 0xA2});
    p = PutHuff(p, 0x00, kJpegLumDc);
    p = PutHuff(p, 0x01, kJpegChromDc);
    p = PutHuff(p, 0x10, kJpegLumAc);
    p = PutHuff(p, 0x11, kJpegChromAc);
    p = Put(p, {0xFF, 0xC0, 0x00, 0x11, 0x08});
    p = Put16(p, height);
    p = Put16(p, width);
    p = Put(p, {0x03, 0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01});
    p = Put(p, {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00});
}

void JpegWriteEoi(uint8_t* out)
{
    out[0] = 0xFF;
    out[1] = 0xD9;
}
