// qv-header-diff: our H.264 and MPEG-4 header reads against libavcodec's
// parsers (av_parser_parse2 with the codec context) on every file of the
// given folders: picture size, profile (H.264) and frame type must be
// equal, or both sides read none. Files are inputs of fuzz_h264_syntax and
// fuzz_mpeg4_headers (one frame each). MPEG-4: libavcodec's parser is given
// the frame from the VOL ours read, then from the VOP ours read. Inputs
// where the two read different parts of the data by design are counted
// apart, with the reason.
// Usage: qv-header-diff h264|mpeg4 [-v] PATH...   (exit 1 on a disagreement)
//   -v lists the disagreements; QV_HEADER_DIFF_LOG=1 shows libavcodec's log.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include "fuzz/headerdiff/header_reads.h"

namespace {

using Bytes = std::vector<uint8_t>;

bool ReadFile(const std::string& path, Bytes& out)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    out.clear();
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return true;
}

void ListFiles(const std::string& path, std::vector<std::string>& out)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return;
    if (!S_ISDIR(st.st_mode)) {
        out.push_back(path);
        return;
    }
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return;
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] != '.')
            ListFiles(path + "/" + e->d_name, out);
    }
    closedir(dir);
}

// libavcodec's parser over one whole frame, with a new parser and context.
HEADER_READ ParseWithLibavcodec(AVCodecID id, const Bytes& frame)
{
    HEADER_READ r;
    const AVCodec* codec = avcodec_find_decoder(id);
    AVCodecParserContext* parser = av_parser_init(id);
    AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!parser || !context) {
        std::fprintf(stderr, "qv-header-diff: no libavcodec parser\n");
        std::exit(2);
    }
    parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
    Bytes padded(frame);
    padded.resize(frame.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    uint8_t* out = nullptr;
    int outSize = 0;
    av_parser_parse2(parser, context, &out, &outSize, padded.data(), static_cast<int>(frame.size()),
                     AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    if (id == AV_CODEC_ID_H264) {
        r.hasSize = parser->width > 0 && parser->height > 0;
        r.width = parser->width;
        r.height = parser->height;
        r.profile = context->profile == FF_PROFILE_UNKNOWN ? -1 : context->profile & 0xFF;
        r.hasType = true;
        r.key = parser->key_frame == 1;
        r.type = parser->pict_type - AV_PICTURE_TYPE_I;
    } else {
        r.hasSize = context->width > 0 && context->height > 0;
        r.width = context->width;
        r.height = context->height;
        r.hasType = parser->pict_type != AV_PICTURE_TYPE_NONE;
        r.type = parser->pict_type - AV_PICTURE_TYPE_I;
    }
    av_parser_close(parser);
    avcodec_free_context(&context);
    return r;
}

struct Tally {
    int agree = 0, bothNone = 0, differ = 0, oursOnly = 0, theirsOnly = 0;
    std::map<std::string, int> apart;  // not compared, by reason
};

void Report(const char* what, const Tally& t)
{
    std::printf("%-6s agree %d, both none %d, differ %d, ours only %d, libavcodec only %d", what, t.agree,
                t.bothNone, t.differ, t.oursOnly, t.theirsOnly);
    for (const auto& [reason, n] : t.apart)
        std::printf(", apart (%s) %d", reason.c_str(), n);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || (std::strcmp(argv[1], "h264") != 0 && std::strcmp(argv[1], "mpeg4") != 0)) {
        std::fprintf(stderr, "usage: qv-header-diff h264|mpeg4 [-v] PATH...\n");
        return 2;
    }
    // QV_HEADER_DIFF_LOG=1 shows libavcodec's complaints (why it refused).
    av_log_set_level(std::getenv("QV_HEADER_DIFF_LOG") ? AV_LOG_DEBUG : AV_LOG_QUIET);
    const bool h264 = std::strcmp(argv[1], "h264") == 0;
    bool verbose = false;
    std::vector<std::string> files;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "-v") == 0)
            verbose = true;
        else
            ListFiles(argv[i], files);
    }
    Tally size, type;
    Bytes data;
    for (const std::string& file : files) {
        if (!ReadFile(file, data))
            continue;
        const HEADER_READ ours = h264 ? ReadH264Headers(data.data(), data.size())
                                      : ReadMpeg4Headers(data.data(), data.size());
        HEADER_READ theirs;
        if (h264) {
            theirs = ParseWithLibavcodec(AV_CODEC_ID_H264, data);
        } else {
            // The VOL and the VOP ours read, each from its start code on.
            theirs = ParseWithLibavcodec(AV_CODEC_ID_MPEG4, Bytes(data.begin() + long(ours.sizeFrom), data.end()));
            const HEADER_READ vop =
                ParseWithLibavcodec(AV_CODEC_ID_MPEG4, Bytes(data.begin() + long(ours.typeFrom), data.end()));
            theirs.hasType = vop.hasType;
            theirs.type = vop.type;
        }
        const HEADER_VERDICT v = CompareHeaderReads(ours, theirs, h264);
        for (int k = 0; k < 2; ++k) {
            const VERDICT_PART& part = k == 0 ? v.size : v.type;
            Tally& t = k == 0 ? size : type;
            switch (part.outcome) {
            case Outcome::Agree: ++t.agree; break;
            case Outcome::BothNone: ++t.bothNone; break;
            case Outcome::Differ: ++t.differ; break;
            case Outcome::OursOnly: ++t.oursOnly; break;
            case Outcome::TheirsOnly: ++t.theirsOnly; break;
            case Outcome::Apart: ++t.apart[part.reason]; break;
            }
            const bool disagree = part.outcome == Outcome::Differ || part.outcome == Outcome::OursOnly ||
                                  part.outcome == Outcome::TheirsOnly;
            if (disagree && verbose)
                std::printf("%s %s: %s\n", k == 0 ? "size" : "type", file.c_str(), part.detail.c_str());
        }
    }
    std::printf("%s: %zu inputs\n", argv[1], files.size());
    Report(h264 ? "sps" : "vol", size);
    Report(h264 ? "key" : "vop", type);
    const int disagreements = size.differ + size.oursOnly + size.theirsOnly + type.differ + type.oursOnly +
                              type.theirsOnly;
    return disagreements > 0 ? 1 : 0;
}
