// CJpegEncoder: one planar 4:2:0 picture to a baseline JPEG file image in
// memory (fixed 603-byte header with a comment segment, Annex K tables).
// Used by the snapshot save path and by quorvex-cli frames.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/still/jpeg_huffman.h"
#include "app/still/jpeg_quant.h"

// The picture handed to Encode. Chroma planes have half the luma width and
// height (rounded down). Strides are in bytes.
struct JPEG_SOURCE {
    uint32_t width = 0;
    uint32_t height = 0;
    const uint8_t* y = nullptr;
    const uint8_t* cb = nullptr;
    const uint8_t* cr = nullptr;
    uint32_t strideY = 0;
    uint32_t strideCb = 0;
    uint32_t strideCr = 0;
};

inline constexpr int JPEG_HEADER_SIZE = 603;
// What the snapshot path gives the encoder to write into.
inline constexpr size_t JPEG_OUTPUT_BUFFER_SIZE = 4718592;

struct JPEG_KERNELS;

class CJpegEncoder {
public:
    CJpegEncoder();

    // Builds the Huffman code tables and the tables of quality 99.
    void Init();
    // q = 0 is taken as 1, q above 99 as 99.
    void SetQuality(int q);
    int Quality() const { return m_quality; }

    // Writes the whole file into out and returns its length. Returns 0 (and
    // leaves the buffer's contents unspecified) when the file would not fit
    // in capacity bytes or the source is unusable (a missing plane, a stride
    // shorter than its row, a dimension above 65535).
    int Encode(uint8_t* out, size_t capacity, const JPEG_SOURCE& source) const;
    // The same with a given set of kernels (tests compare them).
    int Encode(uint8_t* out, size_t capacity, const JPEG_SOURCE& source,
               const JPEG_KERNELS& kernels) const;

    const JPEG_QUANT_TABLE& LumTable() const { return m_lum; }
    const JPEG_QUANT_TABLE& ChromTable() const { return m_chrom; }

private:
    void ComputeQualityTables(int q);

    int m_quality = 0;
    JPEG_QUANT_TABLE m_lum{};
    JPEG_QUANT_TABLE m_chrom{};
    int m_dcInitLum = 0;
    int m_dcInitChrom = 0;
    JPEG_HUFF_CODES m_lumDc{};
    JPEG_HUFF_CODES m_lumAc{};
    JPEG_HUFF_CODES m_chromDc{};
    JPEG_HUFF_CODES m_chromAc{};
};
