#include "app/case/case_check.h"

#include <set>

namespace {

bool Fail(std::string* error, const std::string& where, const std::string& what)
{
    *error = where + ": " + what;
    return false;
}

bool TextOk(const std::string& s, size_t max, bool required, const std::string& where, std::string* error)
{
    if (required && s.empty())
        return Fail(error, where, "must not be empty");
    if (s.size() > max)
        return Fail(error, where, "longer than " + std::to_string(max) + " bytes");
    if (s.find('\0') != std::string::npos)
        return Fail(error, where, "holds a NUL character");
    return true;
}

bool Digits(const std::string& s, size_t at, size_t n, int lo, int hi)
{
    int v = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + (s[i] - '0');
    }
    return v >= lo && v <= hi;
}

}  // namespace

bool IsSha256Hex(const std::string& s)
{
    if (s.size() != 64)
        return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

bool IsUtcStamp(const std::string& s)
{
    // 2026-01-02T03:04:05Z
    return s.size() == 20 && s[4] == '-' && s[7] == '-' && s[10] == 'T' && s[13] == ':' && s[16] == ':' &&
           s[19] == 'Z' && Digits(s, 0, 4, 1970, 9999) && Digits(s, 5, 2, 1, 12) && Digits(s, 8, 2, 1, 31) &&
           Digits(s, 11, 2, 0, 23) && Digits(s, 14, 2, 0, 59) && Digits(s, 17, 2, 0, 60);
}

bool ValidateCase(const CASE_FILE& c, std::string* error)
{
    if (!TextOk(c.name, kMaxCaseShortText, false, "name", error))
        return false;
    if (c.clips.size() > kMaxCaseClips)
        return Fail(error, "clips", "more than " + std::to_string(kMaxCaseClips));
    if (c.bookmarks.size() > kMaxCaseBookmarks)
        return Fail(error, "bookmarks", "more than " + std::to_string(kMaxCaseBookmarks));
    if (c.audit.size() > kMaxCaseAuditEntries)
        return Fail(error, "audit", "more than " + std::to_string(kMaxCaseAuditEntries));
    std::set<std::string> paths;
    for (size_t i = 0; i < c.clips.size(); ++i) {
        const std::string at = "clips[" + std::to_string(i) + "]";
        if (!TextOk(c.clips[i].path, kMaxCaseText, true, at + ".path", error))
            return false;
        if (!IsSha256Hex(c.clips[i].sha256))
            return Fail(error, at + ".sha256", "not 64 lowercase hex digits");
        if (!paths.insert(c.clips[i].path).second)
            return Fail(error, at + ".path", "listed twice: " + c.clips[i].path);
    }
    std::set<uint64_t> ids;
    for (size_t i = 0; i < c.bookmarks.size(); ++i) {
        const CASE_BOOKMARK& b = c.bookmarks[i];
        const std::string at = "bookmarks[" + std::to_string(i) + "]";
        if (b.id == 0 || !ids.insert(b.id).second)
            return Fail(error, at + ".id", "must be above 0 and unique");
        if (!paths.count(b.clipPath))
            return Fail(error, at + ".clip", "not one of the case's clips: " + b.clipPath);
        if (b.frame < 0)
            return Fail(error, at + ".frame", "must be 0 or more");
        if (b.endFrame != -1 && b.endFrame < b.frame)
            return Fail(error, at + ".end_frame", "must be -1 or not before frame");
        if (!TextOk(b.label, kMaxCaseShortText, false, at + ".label", error) ||
            !TextOk(b.note, kMaxCaseText, false, at + ".note", error) ||
            !TextOk(b.timeOffset, kMaxCaseShortText, false, at + ".time_offset", error))
            return false;
        if (!IsUtcStamp(b.createdUtc))
            return Fail(error, at + ".created_utc", "not a UTC time YYYY-MM-DDTHH:MM:SSZ");
    }
    if (c.settings.dateOrder != "dmy" && c.settings.dateOrder != "mdy")
        return Fail(error, "settings.date_order", "must be \"dmy\" or \"mdy\"");
    if (!TextOk(c.settings.language, kMaxCaseShortText, false, "settings.language", error))
        return false;
    if (c.settings.cameraOffsets.size() > kMaxCaseCameraOffsets)
        return Fail(error, "settings.camera_offsets", "more than " + std::to_string(kMaxCaseCameraOffsets));
    std::set<std::string> cameras;
    for (size_t i = 0; i < c.settings.cameraOffsets.size(); ++i) {
        const CASE_CAMERA_OFFSET& o = c.settings.cameraOffsets[i];
        const std::string at = "settings.camera_offsets[" + std::to_string(i) + "]";
        if (!TextOk(o.camera, kMaxCaseShortText, true, at + ".camera", error))
            return false;
        if (!cameras.insert(o.camera).second)
            return Fail(error, at + ".camera", "listed twice: " + o.camera);
        if (o.value < -kMaxCaseOffset || o.value > kMaxCaseOffset)
            return Fail(error, at + ".offset", "beyond " + std::to_string(kMaxCaseOffset) + " either way");
    }
    for (size_t i = 0; i < c.audit.size(); ++i) {
        const CASE_AUDIT_ENTRY& a = c.audit[i];
        const std::string at = "audit[" + std::to_string(i) + "]";
        if (!IsUtcStamp(a.timeUtc))
            return Fail(error, at + ".time_utc", "not a UTC time YYYY-MM-DDTHH:MM:SSZ");
        if (!TextOk(a.login, kMaxCaseShortText, false, at + ".login", error) ||
            !TextOk(a.programVersion, kMaxCaseShortText, true, at + ".program_version", error) ||
            !TextOk(a.action, kMaxCaseShortText, true, at + ".action", error) ||
            !TextOk(a.clipPath, kMaxCaseText, false, at + ".clip", error) ||
            !TextOk(a.outputPath, kMaxCaseText, false, at + ".output", error))
            return false;
        if (!a.clipSha256.empty() && !IsSha256Hex(a.clipSha256))
            return Fail(error, at + ".clip_sha256", "not 64 lowercase hex digits");
        if (!a.outputSha256.empty() && !IsSha256Hex(a.outputSha256))
            return Fail(error, at + ".output_sha256", "not 64 lowercase hex digits");
    }
    return true;
}
