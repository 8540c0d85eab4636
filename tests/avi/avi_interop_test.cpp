// Our reader against an outside writer: libavformat's AVI muxer writes a
// clip with our handler code and PCM audio (its audio handler is 1), with
// its OpenDML index and idx1 (variant 1: 16-bit PCM at 8 kHz); CAviReader reads back every frame and byte.
#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include "platform/last_error.h"
#include "tests/avi/avi_test_util.h"

namespace {

bool MuxWithLibavformat(const std::string& path, const std::vector<std::vector<uint8_t>>& frames,
                        const std::vector<uint8_t>& audio, size_t audioPerFrame)
{
    AVFormatContext* oc = nullptr;
    if (avformat_alloc_output_context2(&oc, nullptr, "avi", path.c_str()) < 0)
        return false;
    oc->strict_std_compliance = -1;  // our handler code
    AVStream* vs = avformat_new_stream(oc, nullptr);
    vs->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    vs->codecpar->codec_id = AV_CODEC_ID_H264;
    vs->codecpar->codec_tag = FourCc("QVV1");
    vs->codecpar->width = 352;
    vs->codecpar->height = 288;
    vs->time_base = AVRational{1, 25};
    AVStream* as = avformat_new_stream(oc, nullptr);
    as->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    as->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
    as->codecpar->sample_rate = 8000;
    av_channel_layout_default(&as->codecpar->ch_layout, 1);
    as->codecpar->bits_per_coded_sample = 16;
    as->codecpar->block_align = 2;
    as->codecpar->bit_rate = 128000;
    as->time_base = AVRational{1, 8000};
    bool ok = avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
              avformat_write_header(oc, nullptr) >= 0;
    AVPacket* pkt = av_packet_alloc();
    for (size_t i = 0; ok && i < frames.size(); ++i) {
        ok = av_new_packet(pkt, int(frames[i].size())) == 0;
        std::memcpy(pkt->data, frames[i].data(), frames[i].size());
        pkt->stream_index = 0;
        pkt->pts = pkt->dts = av_rescale_q(int64_t(i), AVRational{1, 25}, vs->time_base);
        pkt->flags = AV_PKT_FLAG_KEY;
        ok = ok && av_write_frame(oc, pkt) >= 0;
        av_packet_unref(pkt);
        ok = ok && av_new_packet(pkt, int(audioPerFrame)) == 0;
        std::memcpy(pkt->data, audio.data() + i * audioPerFrame, audioPerFrame);
        pkt->stream_index = 1;
        pkt->pts = pkt->dts = av_rescale_q(int64_t(i * audioPerFrame / 2), AVRational{1, 8000}, as->time_base);
        ok = ok && av_write_frame(oc, pkt) >= 0;
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    ok = ok && av_write_trailer(oc) >= 0;
    avio_closep(&oc->pb);
    avformat_free_context(oc);
    return ok;
}

TEST(AviInterop, ReadsClipsMuxedByLibavformat)
{
    TempPath path(".avi");
    std::vector<std::vector<uint8_t>> frames;
    for (int i = 0; i < 20; ++i)
        frames.push_back(PlainChunk(size_t(500 + i * 37), uint8_t(i), 2));
    const size_t perFrame = 640;  // 40 ms of 16-bit 8 kHz
    const std::vector<uint8_t> audio = Bytes(perFrame * frames.size(), 5);
    ASSERT_TRUE(MuxWithLibavformat(path.str(), frames, audio, perFrame));

    for (auto source : {CRiffAviFile::IndexSource::Auto, CRiffAviFile::IndexSource::Idx1Only,
                        CRiffAviFile::IndexSource::ScanOnly}) {
        SCOPED_TRACE(int(source));
        CAviReader reader;
        reader.SetIndexSourceForTest(source);
        ASSERT_TRUE(reader.Open(path.str())) << GetLastError();
        EXPECT_EQ(reader.GetVariant(), 1);
        EXPECT_TRUE(reader.IsPcmAddressed());
        ASSERT_EQ(reader.GetFrameCount(), frames.size());
        EXPECT_EQ(reader.AudioTotalBytes(), audio.size());
        std::vector<uint8_t> video(10000), got(64001);
        for (size_t f = 0; f < frames.size(); ++f) {
            size_t vs = video.size(), as = got.size();
            uint32_t duration = 0;
            ASSERT_TRUE(reader.ReadFrame(video.data(), &vs, got.data(), &as, &duration)) << f;
            ASSERT_EQ(vs, frames[f].size());
            EXPECT_EQ(0, std::memcmp(video.data(), frames[f].data(), vs));
            if (f + 1 < frames.size()) {
                EXPECT_EQ(duration, 40u);
                ASSERT_EQ(as, perFrame);
                EXPECT_EQ(0, std::memcmp(got.data(), audio.data() + f * perFrame, as));
            }
        }
    }
}

}  // namespace
