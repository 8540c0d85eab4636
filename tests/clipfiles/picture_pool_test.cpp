// The group pool gives the sequential decode's pictures on damaged clips of
// every family: the whole clip and a range, on one thread and on four, frame
// by frame and byte for byte.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "app/cli/picture_walk.h"
#include "app/clipfiles/md5.h"
#include "tests/clipfiles/small_clips.h"
#include "tools/clipwriter/avi_clip.h"
#include "tools/clipwriter/clip_maker.h"

namespace {

struct DAMAGE {
    size_t record;    // export: 1-based record; AVI: 0-based video frame
    uint32_t offset;  // in its payload (AVI: its chunk)
};

struct POOL_CASE {
    const char* name;
    const char* model;  // nullptr: an AVI clip of variant avi
    int avi;
    int width, height;
    int mjpeg;
    bool mpeg4;
    std::vector<DAMAGE> damage;
    PictureFormat format;
};

// Offsets where the damage leaves part of a picture undecoded, so that the
// decoder's earlier pictures show through.
const POOL_CASE kCases[] = {
    {"h264 length header", "VM3300", 0, 176, 144, 0, false, {{5, 20}, {8, 100}, {12, 30}}, PictureFormat::Planar420},
    {"h264 annex b", "QM2080", 0, 176, 144, 0, false, {{5, 20}, {8, 100}}, PictureFormat::Yuy2},
    {"mpeg4 key frame", "QM2070", 0, 176, 144, 0, true, {{8, 400}}, PictureFormat::Planar420},
    {"mpeg4 delta frame", "QM2070", 0, 176, 144, 0, true, {{5, 100}, {13, 400}}, PictureFormat::Bgr24},
    {"multi-stream", "KVRT900", 0, 352, 240, 0, false, {{5, 100}, {8, 100}}, PictureFormat::Planar420},
    {"mjpeg 420", "QM2070", 0, 176, 144, 420, false, {{8, 1000}, {11, 1500}}, PictureFormat::Planar420},
    {"mjpeg 422", "QM2070", 0, 176, 144, 422, false, {{8, 2000}}, PictureFormat::Yuy2},
    {"avi h264", nullptr, 3, 176, 144, 0, false, {{6, 40}, {9, 60}}, PictureFormat::Planar420},
    {"avi multi-stream", nullptr, 1, 352, 240, 0, false, {{6, 100}}, PictureFormat::Planar420},
};

bool MakeCase(const POOL_CASE& c, const std::string& path)
{
    if (c.model == nullptr) {
        AVI_CLIP_OPTIONS o;
        o.variant = c.avi;
        o.width = c.width, o.height = c.height;
        o.frames = 24;
        o.gop = 6;
        AVI_CLIP_RESULT res;
        if (!MakeAviClip(path, o, &res))
            return false;
        for (const DAMAGE& d : c.damage) {
            if (!FlipAviFrameByte(path, res, d.record, d.offset))
                return false;
        }
        return true;
    }
    CLIP_OPTIONS o;
    o.file.model = c.model;
    o.width = c.width, o.height = c.height;
    o.frames = c.mjpeg ? 14 : 24;
    o.gop = 6;
    o.mjpeg = c.mjpeg;
    o.named = o.mpeg4 = c.mpeg4;
    CLIP_RESULT res;
    if (!MakeExportClip(path, o, &res))
        return false;
    for (const DAMAGE& d : c.damage) {
        if (d.record == 0 || d.record > res.records.size() ||
            !FlipPayloadByte(path, res.records[d.record - 1], d.offset))
            return false;
    }
    return true;
}

// "frame record WxH md5" per picture, then the counts.
std::vector<std::string> Walk(const std::string& path, PictureFormat format, int threads, long long from,
                              long long to)
{
    std::vector<std::string> lines;
    CPictureWalker walker(format);
    const auto work = [](const WALK_PICTURE&, const CFrameDecodeLoop& loop, int) {
        uint8_t digest[16];
        ComputeMd5(loop.Picture(), loop.PictureSize(), digest);
        return PICTURE_WORK{0, std::string(reinterpret_cast<const char*>(digest), 16)};
    };
    const auto emit = [&](const WALK_PICTURE& p, PICTURE_WORK& made) {
        std::string hex;
        for (unsigned char b : made.bytes)
            hex += "0123456789abcdef"[b >> 4], hex += "0123456789abcdef"[b & 15];
        lines.push_back(std::to_string(p.frame) + " " + std::to_string(p.index) + " " + std::to_string(p.width) +
                        "x" + std::to_string(p.height) + " " + hex);
        return true;
    };
    const WALK_END end = walker.RunParallel(path, threads, work, emit, from, to);
    lines.push_back(walker.CountsText() + (end.complete ? "" : " incomplete"));
    return lines;
}

}  // namespace

TEST(PicturePool, DamagedClipsGiveTheSequentialPicturesOnAnyThreadCount)
{
    for (const POOL_CASE& c : kCases) {
        TempPath clip(c.model ? ".exp" : ".avi");
        ASSERT_TRUE(MakeCase(c, clip.str())) << c.name;
        for (const auto& range : {std::pair<long long, long long>{0, LLONG_MAX}, {5, 17}}) {
            const std::vector<std::string> one = Walk(clip.str(), c.format, 1, range.first, range.second);
            const std::vector<std::string> four = Walk(clip.str(), c.format, 4, range.first, range.second);
            ASSERT_GT(one.size(), 4u) << c.name;
            EXPECT_EQ(one, four) << c.name << " from " << range.first;
        }
    }
}

// Clips of many short groups, so that every pool thread decodes several in
// turn with the decoder it kept: the pictures are the sequential decode's,
// and the clips shaped as recorders cut them still run on the pool (no
// fall-back hides a difference). A group with a damaged frame ends the
// pool's part; the groups after it come from the sequential decode.
TEST(PicturePool, DecodersKeptFromGroupToGroupGiveTheSequentialPictures)
{
    struct KEPT_CASE {
        const char* name;
        const char* model;
        int mjpeg;
        bool mpeg4;
        bool headersOnce;
        int leadDeltas;
        bool cutInGroup;   // the clip ends inside a group's last frame
        size_t damaged;    // 1-based record whose payload is damaged, 0: none
        PictureFormat format;
    };
    const KEPT_CASE cases[] = {
        {"h264 length header", "VM3300", 0, false, false, 0, false, 0, PictureFormat::Planar420},
        {"h264 headers once", "QM2080", 0, false, true, 0, false, 0, PictureFormat::Yuy2},
        {"h264 cut in groups", "QM2080", 0, false, true, 3, true, 0, PictureFormat::Bgr24},
        {"h264 damage then intact groups", "QM2080", 0, false, false, 0, false, 11, PictureFormat::Yuy2},
        {"mpeg4", "QM2070", 0, true, false, 0, false, 0, PictureFormat::Planar420},
        {"mpeg4 headers once", "QM2070", 0, true, true, 0, true, 0, PictureFormat::Yuy2},
        {"mjpeg", "QM2070", 420, false, false, 0, false, 0, PictureFormat::Planar420},
    };
    for (const KEPT_CASE& c : cases) {
        TempPath clip(".exp");
        CLIP_OPTIONS o;
        o.file.model = c.model;
        o.width = 176, o.height = 144;
        o.frames = 48;
        o.gop = 4;
        o.mjpeg = c.mjpeg;
        o.named = o.mpeg4 = c.mpeg4;
        o.headersOnce = c.headersOnce;
        o.leadDeltas = c.leadDeltas;
        o.audio = false;  // records are video frames
        CLIP_RESULT res;
        ASSERT_TRUE(MakeExportClip(clip.str(), o, &res)) << c.name << ": " << res.error;
        if (c.cutInGroup) {
            const WRITTEN_RECORD& r = res.records[res.records.size() - 3];
            ASSERT_TRUE(TruncateFile(clip.str(), r.payloadOffset + r.payloadLength / 2)) << c.name;
        }
        if (c.damaged) {
            const WRITTEN_RECORD& r = res.records[c.damaged - 1];
            ASSERT_TRUE(FlipPayloadByte(clip.str(), r, r.payloadLength / 2)) << c.name;
        }
        const std::vector<std::string> one = Walk(clip.str(), c.format, 1, 0, LLONG_MAX);
        ASSERT_GT(one.size(), 20u) << c.name;
        EXPECT_EQ(Walk(clip.str(), c.format, 2, 0, LLONG_MAX), one) << c.name;
        EXPECT_EQ(Walk(clip.str(), c.format, 3, 7, 40), Walk(clip.str(), c.format, 1, 7, 40)) << c.name;
        if (!c.damaged) {
            // The pool's own pictures, not the fall-back's.
            CPictureWalker probe(c.format);
            probe.RunParallel(clip.str(), 2, [](const WALK_PICTURE&, const CFrameDecodeLoop&, int) {
                return PICTURE_WORK{};
            }, [](const WALK_PICTURE&, PICTURE_WORK&) { return true; });
            EXPECT_FALSE(probe.FellBack()) << c.name;
        }
    }
}
