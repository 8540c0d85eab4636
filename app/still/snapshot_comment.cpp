// The snapshot's JPEG comment.
#include "app/still/snapshot_comment.h"

#include <cstddef>

namespace {

constexpr size_t kMaxComment = 65533;

bool IsStandalone(uint8_t marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8); }

std::string Trimmed(const std::string& s)
{
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos)
        return std::string();
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

}  // namespace

std::string SnapshotComment(const std::string& clipSha256, int64_t frame, const std::string& timeText,
                            const std::string& timeNote, const std::string& cameraText,
                            const std::string& offset)
{
    std::string text = "Quorvex snapshot\n";
    text += "clip SHA-256: " + (clipSha256.empty() ? std::string("unknown") : clipSha256) + "\n";
    text += "frame: " + (frame >= 0 ? std::to_string(frame) : std::string("unknown")) + "\n";
    text += "recorded: " + Trimmed(timeText);
    if (!timeNote.empty())
        text += " (" + timeNote + ")";
    text += "\ncamera: " + Trimmed(cameraText);
    if (!offset.empty())
        text += "\ntime offset: " + offset;
    return text;
}

std::string JpegWithComment(const std::string& jpeg, const std::string& comment)
{
    if (comment.empty() || jpeg.size() < 2 || uint8_t(jpeg[0]) != 0xFF || uint8_t(jpeg[1]) != 0xD8)
        return jpeg;
    // After SOI and the APPn segments (JFIF's APP0 comes first).
    size_t at = 2;
    while (at + 4 <= jpeg.size() && uint8_t(jpeg[at]) == 0xFF && uint8_t(jpeg[at + 1]) >= 0xE0 &&
           uint8_t(jpeg[at + 1]) <= 0xEF) {
        const size_t length = size_t(uint8_t(jpeg[at + 2])) << 8 | uint8_t(jpeg[at + 3]);
        if (length < 2 || at + 2 + length > jpeg.size())
            break;
        at += 2 + length;
    }
    const std::string body = comment.substr(0, kMaxComment);
    const size_t length = body.size() + 2;
    std::string segment = {char(0xFF), char(0xFE), char(length >> 8), char(length & 0xFF)};
    segment += body;
    std::string out = jpeg.substr(0, at);
    out += segment;
    out.append(jpeg, at, std::string::npos);
    return out;
}

bool ReadJpegComment(const std::string& jpeg, std::string* comment)
{
    if (jpeg.size() < 2 || uint8_t(jpeg[0]) != 0xFF || uint8_t(jpeg[1]) != 0xD8)
        return false;
    size_t at = 2;
    while (at + 2 <= jpeg.size()) {
        if (uint8_t(jpeg[at]) != 0xFF)
            return false;
        const uint8_t marker = uint8_t(jpeg[at + 1]);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (IsStandalone(marker)) {
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA || at + 4 > jpeg.size())
            return false;
        const size_t length = size_t(uint8_t(jpeg[at + 2])) << 8 | uint8_t(jpeg[at + 3]);
        if (length < 2 || at + 2 + length > jpeg.size())
            return false;
        if (marker == 0xFE) {
            comment->assign(jpeg, at + 4, length - 2);
            return true;
        }
        at += 2 + length;
    }
    return false;
}

std::string SnapshotNameWithFrame(const std::string& defaultName, int64_t frame)
{
    std::string base = defaultName;
    if (base.size() >= 4 && base.compare(base.size() - 4, 4, ".jpg") == 0)
        base.resize(base.size() - 4);
    return base + "_" + std::to_string(frame) + ".jpg";
}
