// The JPEG standard's tables that the encoder and the Motion JPEG bridge
// share: the zig-zag order and the Annex K quantisation and Huffman tables.
#pragma once

#include <cstdint>

extern const uint8_t kJpegLumQuantBase[64];    // Table K.1, natural order
extern const uint8_t kJpegChromQuantBase[64];  // Table K.2, natural order
extern const uint8_t kJpegZigZag[64];          // zig-zag index -> natural position

// One Huffman table as written into DHT: 16 code-length counts, then values.
struct JPEG_HUFF_TABLE {
    uint8_t counts[16];
    const uint8_t* values;
    int numValues;
};
extern const JPEG_HUFF_TABLE kJpegLumDc;    // Table K.3
extern const JPEG_HUFF_TABLE kJpegChromDc;  // Table K.4
extern const JPEG_HUFF_TABLE kJpegLumAc;    // Table K.5
extern const JPEG_HUFF_TABLE kJpegChromAc;  // Table K.6
