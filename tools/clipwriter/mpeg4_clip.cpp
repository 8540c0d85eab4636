// Test-pattern MPEG-4 video for export clips (family 2 and "MPEG4" frames).
#include "tools/clipwriter/mpeg4_clip.h"

#include "app/video/mpeg4/family2_payload.h"
#include "tools/clipwriter/mpeg4_encode.h"
#include "tools/clipwriter/mpeg4_multistream.h"
#include "tools/clipwriter/test_pattern.h"

namespace {

// Sub-stream count for a family-2 picture size, or 0.
int SubStreamCount(int width, int height, int* standard)
{
    const int lines = width == 704 && (height == 480 || height == 576) ? height / 2 : height;
    if (lines != 240 && lines != 288)
        return 0;
    *standard = lines == 288 ? 1 : 0;
    if (width == 352 && lines == height)
        return 1;
    if (width == 704)
        return lines == height ? 2 : 4;
    return 0;
}

}  // namespace

bool EncodeFamily2Frames(int width, int height, int frames, int gop, int fps, std::vector<EncodedFrame>& out,
                         std::string* error, int* standardOut, bool headersOnce, const PictureSource& source)
{
    PlanarPicture pic;
    int standard = 0;
    const int count = SubStreamCount(width, height, &standard);
    CMultiStreamEncoder enc;
    if (count == 0 || !enc.Open(standard, count, gop, 5, headersOnce)) {
        *error = count == 0 ? "family 2 takes 352x240/288, 704x240/288 or 704x480/576"
                            : "mpeg4 encoder unavailable";
        return false;
    }
    for (int i = 0; i < frames; ++i) {
        DrawSourcePicture(source, pic, width, height, i, fps);
        EncodedFrame f;
        if (!enc.EncodeFrame(pic.data.data(), &f.data, &f.key)) {
            *error = "mpeg4 encoding failed";
            return false;
        }
        out.push_back(std::move(f));
    }
    if (standardOut)
        *standardOut = standard;
    return true;
}

bool EncodeMpeg4ClipFrames(bool family2, int width, int height, int frames, int gop, int fps,
                           std::vector<EncodedFrame>& out, std::string* error, bool headersOnce,
                           const PictureSource& source)
{
    PlanarPicture pic;
    if (family2) {
        int standard = 0;
        const size_t first = out.size();
        if (!EncodeFamily2Frames(width, height, frames, gop, fps, out, error, &standard, headersOnce, source))
            return false;
        for (size_t i = first; i < out.size(); ++i)
            out[i].data = MakeFamily2Payload(out[i].data, standard);
        return true;
    }
    CMpeg4StreamEncoder enc;
    MPEG4_ENCODE_OPTIONS o;
    o.width = width;
    o.height = height;
    o.gopSize = gop > 0 ? gop : 1;
    if (!enc.Open(o)) {
        *error = "mpeg4 encoder unavailable";
        return false;
    }
    for (int i = 0; i < frames; ++i) {
        DrawSourcePicture(source, pic, width, height, i, fps);
        EncodedFrame f;
        if (!enc.Encode(pic.data.data(), &f.data, i % o.gopSize == 0, &f.key)) {
            *error = "mpeg4 encoding failed";
            return false;
        }
        if (headersOnce && i > 0)
            f.data = StripStreamHeaders(f.data);
        out.push_back(std::move(f));
    }
    return true;
}

bool IsFamily2PictureSize(int width, int height)
{
    int standard = 0;
    return SubStreamCount(width, height, &standard) != 0;
}

size_t Family2CodedLength(size_t payloadLength, int videoStandard)
{
    const size_t prefix = Family2PrefixSize(videoStandard);
    return payloadLength > prefix ? payloadLength - prefix : 0;
}
