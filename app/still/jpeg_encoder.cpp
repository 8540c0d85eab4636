// CJpegEncoder: table set-up and the macroblock loop that chains the stages
// (gathering, DCT, quantisation, entropy coding) between header and EOI.
#include "app/still/jpeg_encoder.h"

#include <algorithm>

#include "app/still/jpeg_bitwriter.h"
#include "app/still/jpeg_gather.h"
#include "app/still/jpeg_kernels.h"
#include "app/still/jpeg_markers.h"
#include "app/still/jpeg_tables.h"

CJpegEncoder::CJpegEncoder() = default;

void CJpegEncoder::Init()
{
    JpegBuildHuffCodes(kJpegLumDc, &m_lumDc);
    JpegBuildHuffCodes(kJpegLumAc, &m_lumAc);
    JpegBuildHuffCodes(kJpegChromDc, &m_chromDc);
    JpegBuildHuffCodes(kJpegChromAc, &m_chromAc);
    ComputeQualityTables(99);
}

void CJpegEncoder::SetQuality(int q)
{
    q = std::clamp(q, 1, 99);
    if (q != m_quality)
        ComputeQualityTables(q);
}

void CJpegEncoder::ComputeQualityTables(int q)
{
    m_quality = q;
    JpegBuildQuantTable(kJpegLumQuantBase, q, &m_lum);
    JpegBuildQuantTable(kJpegChromQuantBase, q, &m_chrom);
    m_dcInitLum = 1024 / m_lum.q[0];
    m_dcInitChrom = 1024 / m_chrom.q[0];
}

int CJpegEncoder::Encode(uint8_t* out, size_t capacity, const JPEG_SOURCE& source) const
{
    return Encode(out, capacity, source, JpegBestKernels());
}

namespace {

bool SourceUsable(const JPEG_SOURCE& s)
{
    if (s.width > 65535 || s.height > 65535)
        return false;
    if (s.width == 0 || s.height == 0)
        return true;
    const uint32_t cw = s.width / 2;
    const bool chroma = cw > 0 && s.height / 2 > 0;
    return s.y && s.strideY >= s.width &&
           (!chroma || (s.cb && s.cr && s.strideCb >= cw && s.strideCr >= cw));
}

}  // namespace

int CJpegEncoder::Encode(uint8_t* out, size_t capacity, const JPEG_SOURCE& source,
                         const JPEG_KERNELS& kernels) const
{
    if (!out || m_quality == 0 || !SourceUsable(source))
        return 0;
    capacity = std::min<size_t>(capacity, 0x7FFFFFFF);  // the result is an int
    if (capacity < JPEG_HEADER_SIZE + 2)
        return 0;

    JpegWriteHeader(out, static_cast<int>(source.width), static_cast<int>(source.height), m_lum,
                    m_chrom);
    // Leave room for EOI behind the scan data.
    CJpegBitWriter writer(out + JPEG_HEADER_SIZE, out + capacity - 2);
    int dcY = m_dcInitLum, dcCb = m_dcInitChrom, dcCr = m_dcInitChrom;

    const int width = static_cast<int>(source.width), height = static_cast<int>(source.height);
    const int cols = width > 0 && height > 0 ? (width + 15) / 16 : 0;
    const int rows = width > 0 && height > 0 ? (height + 15) / 16 : 0;
    alignas(32) int16_t blocks[6][64];
    alignas(32) int16_t zz[64];
    for (int my = 0; my < rows && !writer.Overflowed(); ++my) {
        const bool rowInside = 16 * (my + 1) <= height;
        for (int mx = 0; mx < cols; ++mx) {
            if (rowInside && 16 * (mx + 1) <= width)
                kernels.gather(source, mx, my, blocks);
            else
                JpegGatherScalar(source, mx, my, blocks);
            for (int b = 0; b < 6; ++b) {
                kernels.fdct(blocks[b]);
                const bool luma = b < 4;
                const uint64_t nonZero = kernels.quantize(blocks[b], luma ? m_lum : m_chrom, zz);
                int* dc = luma ? &dcY : (b == 4 ? &dcCb : &dcCr);
                kernels.encodeBlock(zz, nonZero, dc, luma ? m_lumDc : m_chromDc, luma ? m_lumAc : m_chromAc,
                                &writer);
            }
        }
    }
    writer.Finish();
    uint8_t* end = writer.Stuff();
    if (!end)
        return 0;
    JpegWriteEoi(end);
    return static_cast<int>(end + 2 - out);
}
