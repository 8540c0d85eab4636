// The case file's JSON: written with its keys in a fixed order, read
// strictly (types, bounds, references) with no exception escaping.
#include <cstdint>
#include <exception>
#include <limits>

#include <nlohmann/json.hpp>

#include "app/case/case_check.h"
#include "app/case/case_file.h"

namespace {

using Json = nlohmann::ordered_json;

// The format member must hold exactly this value, and ParseCaseJson refuses any text without it
// before reading anything else.
constexpr const char* kFormat = "quorvex-case";
// Our files nest three deep; a deeper text is no case file.
constexpr int kMaxDepth = 32;

// Nesting depth of a JSON text, counted outside strings.
int NestingDepth(const std::string& text)
{
    // depth is the current bracket level and most the deepest reached. Brackets inside strings do
    // not count, and escaped tells the next character apart so that a backslash-quote does not end
    // a string.
    int depth = 0, most = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > most)
                most = depth;
            // Returns as soon as the limit is passed, without scanning the rest of the text.
            if (most > kMaxDepth)
                return most;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return most;
}

// Reads typed members of a JSON object. On a fault it writes a path-style message such as
// "bookmarks[3].frame: must be a whole number" into the caller's error string. Every check returns
// false or null, so callers chain them with || and stop at the first fault.
class CReader {
public:
    explicit CReader(std::string* error) : m_error(error) {}

    // Always returns false, so a caller can return its result directly.
    bool Fail(const std::string& where, const std::string& what)
    {
        *m_error = where + ": " + what;
        return false;
    }

    const Json* Member(const Json& obj, const char* key, const std::string& where)
    {
        const auto it = obj.find(key);
        if (it == obj.end()) {
            // A top-level key is reported bare; a nested one is prefixed with its parent's path,
            // as in settings.language.
            Fail(where.empty() ? key : where + "." + key, "missing");
            return nullptr;
        }
        return &*it;
    }

    bool Text(const Json& obj, const char* key, const std::string& where, std::string* out)
    {
        const Json* v = Member(obj, key, where);
        if (!v)
            return false;
        if (!v->is_string())
            return Fail(Where(where, key), "must be a string");
        *out = v->get_ref<const std::string&>();
        return true;
    }

    bool Whole(const Json& obj, const char* key, const std::string& where, int64_t* out)
    {
        const Json* v = Member(obj, key, where);
        if (!v)
            return false;
        // Floats, booleans and strings are refused. An unsigned value above the int64_t maximum,
        // such as 9223372036854775808, is refused too, since get<int64_t> could not hold it.
        if (!v->is_number_integer() ||
            (v->is_number_unsigned() && v->get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max())))
            return Fail(Where(where, key), "must be a whole number");
        *out = v->get<int64_t>();
        return true;
    }

    // Arrays are looked up only at the top level, so the key itself serves as the error path.
    const Json* Array(const Json& obj, const char* key, size_t max)
    {
        const Json* v = Member(obj, key, "");
        if (!v)
            return nullptr;
        if (!v->is_array()) {
            Fail(key, "must be an array");
            return nullptr;
        }
        if (v->size() > max) {
            Fail(key, "more than " + std::to_string(max) + " entries");
            return nullptr;
        }
        return v;
    }

    bool Object(const Json& v, const std::string& where)
    {
        return v.is_object() ? true : Fail(where, "must be an object");
    }

    static std::string Where(const std::string& where, const char* key)
    {
        return where.empty() ? key : where + "." + key;
    }

private:
    std::string* m_error;
};

// Older versions are brought to the current one here, step by step; there
// is none older than the first yet.
bool Upgrade(Json* /*j*/, int64_t from, std::string* error)
{
    // Version 1, the only one, passes unchanged; zero and negative versions are refused.
    if (from < 1) {
        *error = "version: " + std::to_string(from) + " is no case file version";
        return false;
    }
    return true;
}

// Fills c member by member in file order, and the first fault stops reading. ParseCaseJson reads
// into a local, so a partly filled case never reaches its caller.
bool ReadCase(const Json& j, CASE_FILE* c, std::string* error)
{
    CReader r(error);
    if (!r.Object(j, "case file"))
        return false;
    int64_t version = 0;
    if (!r.Whole(j, "version", "", &version))
        return false;
    // When called from ParseCaseJson, the version has already been checked to be at most
    // kCaseFileVersion, so the int cast keeps its value.
    c->version = int(version);
    if (!r.Text(j, "name", "", &c->name))
        return false;

    const Json* settings = r.Member(j, "settings", "");
    if (!settings || !r.Object(*settings, "settings") ||
        !r.Text(*settings, "date_order", "settings", &c->settings.dateOrder) ||
        !r.Text(*settings, "language", "settings", &c->settings.language))
        return false;
    // Camera offsets are optional: files without them have none.
    if (const auto it = settings->find("camera_offsets"); it != settings->end()) {
        // Unlike the other arrays this one is optional, so it is looked up directly rather than
        // through r.Array, with its own bound check.
        if (!it->is_array() || it->size() > kMaxCaseCameraOffsets)
            return r.Fail("settings.camera_offsets",
                          "must be an array of at most " + std::to_string(kMaxCaseCameraOffsets));
        for (size_t i = 0; i < it->size(); ++i) {
            const std::string at = "settings.camera_offsets[" + std::to_string(i) + "]";
            const Json& v = (*it)[i];
            CASE_CAMERA_OFFSET o;
            std::string unit;
            if (!r.Object(v, at) || !r.Text(v, "camera", at, &o.camera) || !r.Whole(v, "offset", at, &o.value) ||
                !r.Text(v, "unit", at, &unit))
                return false;
            // Any other unit, including different letter case such as "MS", is refused rather than
            // defaulted.
            if (unit != "ms" && unit != "frames")
                return r.Fail(at + ".unit", "must be \"ms\" or \"frames\"");
            o.frames = unit == "frames";
            c->settings.cameraOffsets.push_back(std::move(o));
        }
    }

    const Json* clips = r.Array(j, "clips", kMaxCaseClips);
    if (!clips)
        return false;
    for (size_t i = 0; i < clips->size(); ++i) {
        const std::string at = "clips[" + std::to_string(i) + "]";
        const Json& v = (*clips)[i];
        CASE_CLIP clip;
        if (!r.Object(v, at) || !r.Text(v, "path", at, &clip.path) || !r.Text(v, "sha256", at, &clip.sha256))
            return false;
        c->clips.push_back(std::move(clip));
    }

    const Json* marks = r.Array(j, "bookmarks", kMaxCaseBookmarks);
    if (!marks)
        return false;
    for (size_t i = 0; i < marks->size(); ++i) {
        const std::string at = "bookmarks[" + std::to_string(i) + "]";
        const Json& v = (*marks)[i];
        CASE_BOOKMARK b;
        int64_t id = 0;
        // Every member except time_offset is required, and each must have its JSON type.
        if (!r.Object(v, at) || !r.Whole(v, "id", at, &id) || !r.Text(v, "clip", at, &b.clipPath) ||
            !r.Whole(v, "frame", at, &b.frame) || !r.Whole(v, "end_frame", at, &b.endFrame) ||
            !r.Text(v, "label", at, &b.label) || !r.Text(v, "note", at, &b.note) ||
            !r.Text(v, "created_utc", at, &b.createdUtc))
            return false;
        // id is read as a signed number so that 0 and negatives can be refused before it is stored
        // as uint64_t.
        if (id <= 0)
            return r.Fail(at + ".id", "must be above 0");
        // Optional: only bookmarks made with a camera offset have it.
        if (v.contains("time_offset") && !r.Text(v, "time_offset", at, &b.timeOffset))
            return false;
        b.id = uint64_t(id);
        c->bookmarks.push_back(std::move(b));
    }

    const Json* audit = r.Array(j, "audit", kMaxCaseAuditEntries);
    if (!audit)
        return false;
    for (size_t i = 0; i < audit->size(); ++i) {
        const std::string at = "audit[" + std::to_string(i) + "]";
        const Json& v = (*audit)[i];
        CASE_AUDIT_ENTRY a;
        if (!r.Object(v, at) || !r.Text(v, "time_utc", at, &a.timeUtc) || !r.Text(v, "login", at, &a.login) ||
            !r.Text(v, "program_version", at, &a.programVersion) || !r.Text(v, "action", at, &a.action) ||
            !r.Text(v, "clip", at, &a.clipPath) || !r.Text(v, "clip_sha256", at, &a.clipSha256) ||
            !r.Text(v, "output", at, &a.outputPath) || !r.Text(v, "output_sha256", at, &a.outputSha256))
            return false;
        c->audit.push_back(std::move(a));
    }
    // Once the structure has been read, ValidateCase gives the final verdict; CaseToJson runs the
    // same check before writing.
    return ValidateCase(*c, error);
}

// nlohmann's message without its "[json.exception.parse_error.101] " tag.
std::string ParseMessage(const std::exception& e)
{
    std::string m = e.what();
    if (!m.empty() && m[0] == '[') {
        const size_t end = m.find("] ");
        if (end != std::string::npos)
            m = m.substr(end + 2);
    }
    return m;
}

}  // namespace

bool CaseToJson(const CASE_FILE& c, std::string* text, std::string* error)
{
    // Validation runs first, so a case that ReadCase's own ValidateCase call would refuse is never
    // written.
    if (!ValidateCase(c, error))
        return false;
    try {
        // ordered_json keeps keys in insertion order, so the file's members appear in the order
        // they are assigned below.
        Json j;
        j["format"] = kFormat;
        j["version"] = kCaseFileVersion;
        j["name"] = c.name;
        j["settings"] = {{"date_order", c.settings.dateOrder}, {"language", c.settings.language}};
        // camera_offsets is written only when there are some, so a case without offsets has no
        // such member at all.
        if (!c.settings.cameraOffsets.empty()) {
            Json& offsets = j["settings"]["camera_offsets"] = Json::array();
            for (const CASE_CAMERA_OFFSET& o : c.settings.cameraOffsets)
                offsets.push_back({{"camera", o.camera}, {"offset", o.value}, {"unit", o.frames ? "frames" : "ms"}});
        }
        j["clips"] = Json::array();
        for (const CASE_CLIP& clip : c.clips)
            j["clips"].push_back({{"path", clip.path}, {"sha256", clip.sha256}});
        j["bookmarks"] = Json::array();
        for (const CASE_BOOKMARK& b : c.bookmarks) {
            // emplace_back returns the new element, so time_offset can be added to it only when it
            // is set.
            Json& mark = j["bookmarks"].emplace_back(Json{{"id", b.id},
                                                          {"clip", b.clipPath},
                                                          {"frame", b.frame},
                                                          {"end_frame", b.endFrame},
                                                          {"label", b.label},
                                                          {"note", b.note},
                                                          {"created_utc", b.createdUtc}});
            if (!b.timeOffset.empty())
                mark["time_offset"] = b.timeOffset;
        }
        j["audit"] = Json::array();
        for (const CASE_AUDIT_ENTRY& a : c.audit)
            j["audit"].push_back({{"time_utc", a.timeUtc},
                                  {"login", a.login},
                                  {"program_version", a.programVersion},
                                  {"action", a.action},
                                  {"clip", a.clipPath},
                                  {"clip_sha256", a.clipSha256},
                                  {"output", a.outputPath},
                                  {"output_sha256", a.outputSha256}});
        // Strict: a text that is not UTF-8 is refused, never altered.
        *text = j.dump(2) + "\n";
    } catch (const std::exception& e) {
        *error = "cannot write the case: " + ParseMessage(e);
        return false;
    }
    return true;
}

bool ParseCaseJson(const std::string& text, CASE_FILE* out, std::string* error)
{
    // The size bound is checked before any parsing, and the message gives it in MiB;
    // kMaxCaseFileBytes >> 20 is 64.
    if (text.size() > kMaxCaseFileBytes) {
        *error = "larger than " + std::to_string(kMaxCaseFileBytes >> 20) + " MiB: no case file";
        return false;
    }
    // Depth is checked before Json::parse, so a deeply nested text is refused before the parser
    // recurses through it.
    if (NestingDepth(text) > kMaxDepth) {
        *error = "nested too deep: no case file";
        return false;
    }
    Json j;
    try {
        // Syntax errors arrive here as exceptions and become error text; none escapes.
        j = Json::parse(text);
    } catch (const std::exception& e) {
        *error = "not valid JSON (damaged or cut short?): " + ParseMessage(e);
        return false;
    }
    // The reading steps are wrapped as well, so a type error that the checks do not catch becomes
    // an error message rather than an exception.
    try {
        // The format check comes before the version, so a JSON object without the right format
        // member, such as {}, is called no case file.
        if (!j.is_object() || !j.contains("format") || !j["format"].is_string() || j["format"] != kFormat) {
            *error = "not a case file (no \"format\": \"" + std::string(kFormat) + "\")";
            return false;
        }
        CReader r(error);
        int64_t version = 0;
        if (!r.Whole(j, "version", "", &version))
            return false;
        // A version above kCaseFileVersion, such as 2, is refused with advice to use a newer
        // program; lower versions go on to Upgrade.
        if (version > kCaseFileVersion) {
            *error = "case file version " + std::to_string(version) + " is newer than this program reads (" +
                     std::to_string(kCaseFileVersion) + "); open it with a newer version of the program";
            return false;
        }
        if (!Upgrade(&j, version, error))
            return false;
        CASE_FILE c;
        if (!ReadCase(j, &c, error))
            return false;
        // The version as read is kept, replacing whatever ReadCase stored from the upgraded JSON.
        c.version = int(version);
        *out = std::move(c);
    } catch (const std::exception& e) {
        *error = "not a case file: " + ParseMessage(e);
        return false;
    }
    return true;
}
