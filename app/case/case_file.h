// A case: the clips an investigation looks at (by path and SHA-256), the
// bookmarks made in them, the settings that change what is seen, and the
// append-only audit log of what was done with the evidence.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Version 1 is the first; docs/case.schema.json describes it.
inline constexpr int kCaseFileVersion = 1;

struct CASE_CLIP {
    std::string path;    // as chosen; relative paths are from the case file's folder
    std::string sha256;  // lowercase hex of the whole file when added
};

struct CASE_BOOKMARK {
    uint64_t id = 0;        // unique in the case, above 0
    std::string clipPath;   // one of the case's clips
    int64_t frame = 0;      // 0-based video frame index
    int64_t endFrame = -1;  // last frame of a range, or -1
    std::string label;      // "person", "vehicle", ... or empty
    std::string note;
    std::string createdUtc;  // "YYYY-MM-DDTHH:MM:SSZ"
    std::string timeOffset;  // the camera's offset it was seen with ("+40 ms"), or empty
};

// A camera's clock against the others in "cameras side by side": its
// frames are shown that many milliseconds (or frames) later.
struct CASE_CAMERA_OFFSET {
    std::string camera;  // the camera's name as the set lists it ("2", "IP 3")
    int64_t value = 0;
    bool frames = false;  // value counts frames, else milliseconds

    bool operator==(const CASE_CAMERA_OFFSET&) const = default;
};

struct CASE_SETTINGS {
    std::string dateOrder = "dmy";  // "dmy" or "mdy"
    std::string language;           // language file name without .ini, or empty
    std::vector<CASE_CAMERA_OFFSET> cameraOffsets;  // one per camera at most
};

struct CASE_AUDIT_ENTRY {
    std::string timeUtc;  // "YYYY-MM-DDTHH:MM:SSZ"
    std::string login;
    std::string programVersion;
    std::string action;  // open, verify, snapshot, print, export, report, ...
    std::string clipPath;
    std::string clipSha256;  // empty when no clip is concerned
    std::string outputPath;  // empty when nothing was written
    std::string outputSha256;

    bool operator==(const CASE_AUDIT_ENTRY&) const = default;
};

struct CASE_FILE {
    int version = kCaseFileVersion;  // as read; written as kCaseFileVersion
    std::string name;
    std::vector<CASE_CLIP> clips;
    std::vector<CASE_BOOKMARK> bookmarks;
    CASE_SETTINGS settings;
    std::vector<CASE_AUDIT_ENTRY> audit;
};

// Bounds of what a case file may hold.
inline constexpr size_t kMaxCaseFileBytes = 64u << 20;
inline constexpr size_t kMaxCaseClips = 100000;
inline constexpr size_t kMaxCaseBookmarks = 100000;
inline constexpr size_t kMaxCaseAuditEntries = 1000000;
inline constexpr size_t kMaxCaseText = 64 * 1024;  // a note, a path
inline constexpr size_t kMaxCaseShortText = 256;   // a label, a name, a login
inline constexpr size_t kMaxCaseCameraOffsets = 1000;
inline constexpr int64_t kMaxCaseOffset = 86400000;  // a day in ms; as many frames

// The case as JSON text (version kCaseFileVersion). False (and error set)
// when a text is not UTF-8 or breaks a bound; nothing is altered.
bool CaseToJson(const CASE_FILE& c, std::string* text, std::string* error);

// Parses and checks a case file's text. A newer version is refused, an
// older one is upgraded; any fault gives false and a clear error.
bool ParseCaseJson(const std::string& text, CASE_FILE* out, std::string* error);
