// qv-fuzz-seeds: writes small seed inputs for the codec fuzz targets, each
// in its target's input layout, from the clip writer's encoders. The clip
// targets (export and AVI readers) get whole clips from qv-clipwriter.
// Usage: qv-fuzz-seeds OUTDIR (one subfolder per target)
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/clipfiles/avi_frame.h"
#include "app/video/mpeg4/mpeg4_bitstream.h"
#include "fuzz/mpeg4/frame_pair.h"
#include "tools/clipwriter/audio_encoders.h"
#include "tools/clipwriter/avi_writer.h"
#include "tools/clipwriter/clip_maker.h"
#include "tools/clipwriter/h264_encoder.h"
#include "tools/clipwriter/mjpeg_encoder.h"
#include "tools/clipwriter/mpeg4_encode.h"
#include "tools/clipwriter/mpeg4_multistream.h"
#include "tools/clipwriter/test_pattern.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string g_root;
bool g_failed = false;

void Write(const std::string& target, const std::string& name, const Bytes& bytes)
{
    const std::string dir = g_root + "/" + target;
    mkdir(dir.c_str(), 0755);
    const std::string path = dir + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        std::fprintf(stderr, "qv-fuzz-seeds: cannot write %s\n", path.c_str());
        g_failed = true;
    }
    if (f)
        std::fclose(f);
}

Bytes Cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// H.264: flags byte, then frames with a 16-bit big-endian length each.
void H264Seeds()
{
    H264Encoder enc;
    std::vector<EncodedFrame> frames;
    PlanarPicture pic;
    if (!enc.Open(176, 144, 25, 4)) {
        g_failed = true;
        return;
    }
    for (int i = 0; i < 5; ++i) {
        DrawTestPicture(pic, 176, 144, i, 25);
        enc.Encode(pic, frames);
    }
    enc.Flush(frames);
    for (int stuffing = 0; stuffing < 2; ++stuffing) {
        for (uint8_t format = 0; format < 3; ++format) {
            Bytes in = {static_cast<uint8_t>(stuffing | 2 | format << 2)};
            for (const EncodedFrame& f : frames) {
                const Bytes unit = stuffing ? AddLengthHeader(f.data) : f.data;
                in.push_back(static_cast<uint8_t>(unit.size() >> 8));
                in.push_back(static_cast<uint8_t>(unit.size()));
                in.insert(in.end(), unit.begin(), unit.end());
            }
            Write("fuzz_h264_decode", "stream_s" + std::to_string(stuffing) + "_f" + std::to_string(format), in);
        }
    }
}

Bytes Framed(const std::vector<EncodedFrame>& frames)
{
    Bytes in;
    for (const EncodedFrame& f : frames) {
        in.push_back(static_cast<uint8_t>(f.data.size() >> 8));
        in.push_back(static_cast<uint8_t>(f.data.size()));
        in.insert(in.end(), f.data.begin(), f.data.end());
    }
    return in;
}

// Our own H.264 reads: single frames, plain, behind the length header and
// with stray bytes after it (fuzz_h264_syntax); frame runs with 16-bit
// lengths (fuzz_hexavo_slices; fuzz_pps_repeat after its flags byte). Two
// small sizes, one of them cropped: small frames keep the targets fast.
void H264SyntaxSeeds()
{
    for (const auto& size : {std::pair{64, 48}, std::pair{48, 34}}) {
        H264Encoder enc;
        std::vector<EncodedFrame> frames;
        PlanarPicture pic;
        if (!enc.Open(size.first, size.second, 25, 3)) {
            g_failed = true;
            return;
        }
        for (int i = 0; i < 4; ++i) {
            DrawTestPicture(pic, size.first, size.second, i, 25);
            enc.Encode(pic, frames);
        }
        enc.Flush(frames);
        const std::string tag = std::to_string(size.first) + "x" + std::to_string(size.second);
        for (size_t i = 0; i < frames.size(); ++i) {
            const std::string name = tag + "_" + std::to_string(i);
            Write("fuzz_h264_syntax", name, frames[i].data);
            if (i < 2) {
                Write("fuzz_h264_syntax", name + "_lh", AddLengthHeader(frames[i].data));
                Write("fuzz_h264_syntax", name + "_stray", Cat(AddLengthHeader(frames[i].data), StrayIdrLikeBytes()));
            }
        }
        Write("fuzz_hexavo_slices", tag, Framed(frames));
        Write("fuzz_pps_repeat", tag, Cat({0}, Framed(frames)));
        Write("fuzz_pps_repeat", tag + "_forget", Cat({1}, Framed(frames)));
    }
}

// AVI video frame chunks: the variant, check and block-size byte, then a
// chunk of each kind with its check value; H.264 of variants 2 and 3 behind
// the length header, also with stray bytes after the access unit.
void AviFrameSeeds()
{
    H264Encoder enc;
    std::vector<EncodedFrame> frames;
    PlanarPicture pic;
    if (!enc.Open(64, 48, 25, 2)) {
        g_failed = true;
        return;
    }
    for (int i = 0; i < 2; ++i) {
        DrawTestPicture(pic, 64, 48, i, 25);
        enc.Encode(pic, frames);
    }
    enc.Flush(frames);
    if (frames.size() < 2) {
        g_failed = true;
        return;
    }
    // As the clip writer frames them (MakeAviClip).
    for (int variant = 1; variant <= 3; ++variant) {
        for (uint32_t kind = 2; kind <= 4; ++kind) {
            for (int stray = 0; stray < (variant == 1 ? 1 : 2); ++stray) {
                for (int i = 0; i < 2; ++i) {
                    AVI_FRAME_FIELDS f;
                    f.kind = stray && variant == 3 ? std::max<uint32_t>(kind, 3) : kind;
                    f.codec = stray && variant == 3 ? 4 : variant == 3 ? 6 : 0;
                    f.info.flags = i == 0 ? AVI_INFO_DIGEST : variant == 3 ? AVI_INFO_CRC : 0;
                    if (kind == 4)
                        f.trailing = 8;
                    Bytes picture = variant == 2 || stray ? AddLengthHeader(frames[i].data) : frames[i].data;
                    if (stray)
                        picture = Cat(picture, StrayIdrLikeBytes());
                    const uint8_t head = static_cast<uint8_t>((variant - 1) | 4);
                    Write("fuzz_avi_frame", "v" + std::to_string(variant) + "_k" + std::to_string(kind) +
                          (stray ? "_stray_" : "_") + std::to_string(i),
                          Cat({head}, BuildAviFrameChunk(f, variant, 16, picture)));
                }
            }
        }
    }
}

// Plain MPEG-4: format and hint bytes, then one frame (I with its VOL, or P).
void Mpeg4PlainSeeds()
{
    CMpeg4StreamEncoder enc;
    MPEG4_ENCODE_OPTIONS o;
    o.width = 176;
    o.height = 144;
    o.qscale = 8;
    if (!enc.Open(o)) {
        g_failed = true;
        return;
    }
    PlanarPicture pic;
    Bytes intra;
    for (int i = 0; i < 3; ++i) {
        DrawTestPicture(pic, 176, 144, i, 25);
        Bytes packet;
        enc.Encode(pic.data.data(), &packet, i == 0);
        // A P frame comes after the I frame with its VOL.
        Write("fuzz_mpeg4_headers", "frame" + std::to_string(i), packet);
        if (i > 0)
            Write("fuzz_mpeg4_headers", "frame" + std::to_string(i) + "_after_i", Cat(intra, packet));
        for (uint8_t format = 0; format < 3; ++format)
            Write("fuzz_mpeg4_plain", "frame" + std::to_string(i) + "_f" + std::to_string(format),
                  i == 0 ? Cat({format, 0}, packet) : Cat({format, 8}, JoinFramePair(intra, packet)));
        if (i == 0)
            intra = packet;
    }
    Write("fuzz_mpeg4_plain", "xor_valid", Bytes{0x80, 0x00, 0x00});
    Bytes vol(VOL_TEMPLATE_SIZE);
    BuildVolTemplate(vol.data(), 704, 576);
    Write("fuzz_mpeg4_plain", "vol_d1_only", Cat({1, 0}, vol));
    Write("fuzz_mpeg4_headers", "vol_d1_only", vol);
}

// Multi-stream frames of 1, 2 and 4 sub-streams in both standards.
void Mpeg4MultiStreamSeeds()
{
    for (int standard = 0; standard < 2; ++standard) {
        for (int count : {1, 2, 4}) {
            CMultiStreamEncoder enc;
            if (!enc.Open(standard, count, 2, 24)) {
                g_failed = true;
                return;
            }
            PlanarPicture pic;
            Bytes previous;
            for (int i = 0; i < 2; ++i) {
                DrawTestPicture(pic, enc.Width(), enc.Height(), i, 25);
                Bytes frame;
                enc.EncodeFrame(pic.data.data(), &frame);
                // The predicted frame comes with the one it refers to.
                Write("fuzz_mpeg4_multistream",
                      "s" + std::to_string(standard) + "_n" + std::to_string(count) + "_" + std::to_string(i),
                      i == 0 ? frame : Cat({0xFE}, JoinFramePair(previous, frame)));
                // The splitter: the frame, and the family-2 payload it comes
                // in (prefix, then the words reversed).
                const std::string name = "s" + std::to_string(standard) + "_n" + std::to_string(count) + "_" +
                                         std::to_string(i);
                Write("fuzz_mpeg4_split", name, Cat({0}, frame));
                Bytes payload = Cat(Bytes(standard == 0 ? 48 : 56, 0), frame);
                payload.resize((payload.size() + 3) & ~size_t{3});
                for (size_t k = 0; k < payload.size(); k += 4) {
                    std::swap(payload[k], payload[k + 3]);
                    std::swap(payload[k + 1], payload[k + 2]);
                }
                Write("fuzz_mpeg4_split", name + "_payload", Cat({static_cast<uint8_t>(1 | standard << 1)}, payload));
                previous = frame;
            }
        }
    }
    for (uint8_t pick = 0; pick < 4; ++pick)
        Write("fuzz_mpeg4_multistream", "xor_valid" + std::to_string(pick), Bytes{0xFF, pick, 0x00});
}

// JPEG frames (plain) and RTP/JPEG payloads rebuilt from them.
void JpegSeeds()
{
    for (int sampling : {420, 422}) {
        std::vector<EncodedFrame> frames;
        std::string error;
        if (!EncodeMjpegFrames(64, 48, 25, 1, sampling, frames, &error) || frames.empty()) {
            std::fprintf(stderr, "qv-fuzz-seeds: %s\n", error.c_str());
            g_failed = true;
            return;
        }
        const Bytes& jpeg = frames[0].data;
        Write("fuzz_mjpeg_decode", "jpeg" + std::to_string(sampling), jpeg);
        Write("fuzz_jpeg_headers", "jpeg" + std::to_string(sampling), jpeg);
        if (sampling != 420)
            continue;
        // RTP/JPEG: type 1 (4:2:0), the scan after the SOS header, with the
        // quantisation tables in band (q 255) or from the quality (q 50).
        Bytes tables, scan;
        for (size_t i = 2; i + 4 <= jpeg.size();) {
            if (jpeg[i] != 0xFF)
                break;
            const uint8_t marker = jpeg[i + 1];
            const size_t length = size_t{jpeg[i + 2]} << 8 | jpeg[i + 3];
            if (marker == 0xDB) {
                for (size_t t = i + 4; t + 65 <= i + 2 + length; t += 65)
                    tables.insert(tables.end(), jpeg.begin() + static_cast<long>(t) + 1,
                                  jpeg.begin() + static_cast<long>(t) + 65);
            } else if (marker == 0xDA) {
                scan.assign(jpeg.begin() + static_cast<long>(i + 2 + length), jpeg.end() - 2);
                break;
            }
            i += 2 + length;
        }
        const Bytes head = {0, 0, 0, 0, 1, 50, 64 / 8, 48 / 8};
        Write("fuzz_mjpeg_rtp", "q50", Cat(head, scan));
        Write("fuzz_jpeg_headers", "rtp_q50", Cat(head, scan));
        Bytes inBand = {0, 0, 0, 0, 1, 255, 64 / 8, 48 / 8, 0, 0, static_cast<uint8_t>(tables.size() >> 8),
                        static_cast<uint8_t>(tables.size())};
        Write("fuzz_mjpeg_rtp", "q255", Cat(Cat(inBand, tables), scan));
        Write("fuzz_jpeg_headers", "rtp_q255", Cat(Cat(inBand, tables), scan));
        Bytes restart = {0, 0, 0, 0, 0x41, 50, 64 / 8, 48 / 8, 0, 4, 0xFF, 0xFF};
        Write("fuzz_mjpeg_rtp", "restart", Cat(restart, scan));
        Write("fuzz_jpeg_headers", "rtp_restart", Cat(restart, scan));
    }
}

// The audio target: coding, bits, rate and flags bytes, then a payload.
void AudioSeeds()
{
    std::vector<int16_t> tone(1600);
    MakeTone(tone.data(), static_cast<int>(tone.size()), 0, 8000);
    Bytes ima, g726, pcm;
    ImaEncoderState state;
    EncodeImaBlocks(tone.data(), 256, 16, state, ima);
    EncodeG726(tone.data(), 400, 32000, true, g726);
    for (int i = 0; i < 160; ++i) {
        pcm.push_back(static_cast<uint8_t>(tone[i]));
        pcm.push_back(static_cast<uint8_t>(tone[i] >> 8));
    }
    const struct {
        const char* name;
        const Bytes* payload;
        uint8_t bits;
    } payloads[] = {{"ima", &ima, 4}, {"g726", &g726, 4}, {"pcm", &pcm, 16}};
    for (uint8_t codec = 0; codec < 11; ++codec)
        for (const auto& p : payloads)
            Write("fuzz_audio_decode", std::string(p.name) + "_c" + std::to_string(codec),
                  Cat({codec, p.bits, 0, 0}, *p.payload));
}

// The JPEG encoder: width, height, quality, capacity, padding and kernel
// bytes, then pixels of the test pattern.
void EncoderSeeds()
{
    PlanarPicture pic;
    DrawTestPicture(pic, 96, 64, 1, 25);
    const Bytes pixels(pic.data.begin(), pic.data.begin() + 96 * 64);
    const struct {
        uint16_t width;
        uint8_t height, quality;
    } sizes[] = {{16, 16, 75}, {96, 64, 50}, {33, 17, 99}, {352, 8, 10}};
    for (const auto& s : sizes)
        for (uint8_t simd = 0; simd < 2; ++simd) {
            const uint16_t w = s.width - 1;
            const Bytes head = {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8), s.height, s.quality,
                                0x10, 0x00, static_cast<uint8_t>(simd * 3), simd};
            Write("fuzz_jpeg_encoder", "w" + std::to_string(s.width) + "_h" + std::to_string(s.height) + "_k" +
                  std::to_string(simd), Cat(head, pixels));
        }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: qv-fuzz-seeds OUTDIR\n");
        return 2;
    }
    g_root = argv[1];
    mkdir(g_root.c_str(), 0755);
    H264Seeds();
    H264SyntaxSeeds();
    AviFrameSeeds();
    Mpeg4PlainSeeds();
    Mpeg4MultiStreamSeeds();
    JpegSeeds();
    AudioSeeds();
    EncoderSeeds();
    return g_failed ? 1 : 0;
}
