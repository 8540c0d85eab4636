// Cache files: a few text lines (magic, clip, identity, parameters, size,
// frame count), then six bytes a frame (score and time, little-endian).
#include "app/activity/activity_cache.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/cache/atomic_file.h"
#include "app/cache/cache_folder.h"

namespace {

// The first header line; LoadActivityScan rejects any file whose first line differs from it
// exactly.
constexpr const char* kMagic = "quorvex-activity 1";
// Upper bound on the frame count a cache file may claim, checked before the vectors are sized from
// it.
constexpr size_t kMaxFrames = 50'000'000;

// Resolves the clip to its canonical absolute path, so different spellings of one path share a
// cache file; when realpath fails the path is used as given.
std::string Absolute(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return path;
    std::string out = real;
    std::free(real);
    return out;
}

// FNV-1a, 64 bits: a stable file name for a key.
std::string KeyName(const std::string& key)
{
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : key) {
        h ^= c;
        h *= 1099511628211ull;
    }
    // Sixteen hex digits, ".scan" and the terminator fit in 32 bytes.
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.scan", (unsigned long long)h);
    return name;
}

// The header lines naming what the scan is of.
std::string Header(const std::string& clip, const FILE_IDENTITY& identity, const ACTIVITY_PARAMS& params)
{
    return std::string(kMagic) + "\nclip " + clip + "\nidentity " + FileIdentityText(identity) + "\nparams " +
           ActivityParamsText(params) + "\n";
}

// Takes the text from *pos up to the next newline and moves *pos past it; text with no newline
// after it fails, so a file cut inside the header is rejected.
bool NextLine(const std::string& data, size_t* pos, std::string* line)
{
    const size_t end = data.find('\n', *pos);
    if (end == std::string::npos)
        return false;
    *line = data.substr(*pos, end - *pos);
    *pos = end + 1;
    return true;
}

}  // namespace

std::string ActivityCachePath(const std::string& clip, const ACTIVITY_PARAMS& params, std::string* error)
{
    const std::string folder = CacheFolder("activity", error);
    if (folder.empty())
        return "";
    // The name hashes only the clip's absolute path and the parameters line; the clip's identity
    // is checked inside the file, so a changed clip is saved over the same file rather than beside
    // it.
    return folder + "/" + KeyName(Absolute(clip) + "\n" + ActivityParamsText(params));
}

bool LoadActivityScan(const std::string& clip, const FILE_IDENTITY& identity, const ACTIVITY_PARAMS& params,
                      ACTIVITY_SCAN* scan)
{
    std::string error;
    const std::string path = ActivityCachePath(clip, params, &error);
    if (path.empty())
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t pos = 0;
    std::string line;
    const std::string clipName = Absolute(clip);
    // Each header line must come in order and match exactly; the identity line is parsed below
    // from its text after the 9-character "identity " prefix.
    if (!NextLine(data, &pos, &line) || line != kMagic || !NextLine(data, &pos, &line) ||
        line != "clip " + clipName || !NextLine(data, &pos, &line) || line.rfind("identity ", 0) != 0)
        return false;
    FILE_IDENTITY cached;
    if (!ParseFileIdentity(line.substr(9), &cached) || !SameFile(cached, identity))
        return false;
    if (!NextLine(data, &pos, &line) || line != "params " + ActivityParamsText(params))
        return false;
    // The scan is built in a local and moved into *scan only after every check passes, so a failed
    // load leaves *scan as it was.
    ACTIVITY_SCAN out;
    unsigned long long frames = 0;
    int avi = 0;
    // The body must hold exactly six bytes a frame: a file claiming 3 frames needs 18 bytes after
    // the frames line, so a cut or padded file is rejected, as is a non-positive fps or a negative
    // size.
    if (!NextLine(data, &pos, &line) ||
        std::sscanf(line.c_str(), "size %d %d fps %d avi %d", &out.width, &out.height, &out.fps, &avi) != 4 ||
        !NextLine(data, &pos, &line) || std::sscanf(line.c_str(), "frames %llu", &frames) != 1 ||
        frames > kMaxFrames || data.size() - pos != frames * 6 || out.fps <= 0 || out.width < 0 ||
        out.height < 0)
        return false;
    out.avi = avi != 0;
    out.scores.resize(size_t(frames));
    out.times.resize(size_t(frames));
    // Each record is a 16-bit score then a 32-bit time, low byte first: bytes 10 27 give score
    // 0x2710, that is 10000.
    const auto* b = reinterpret_cast<const unsigned char*>(data.data() + pos);
    for (size_t i = 0; i < frames; ++i, b += 6) {
        out.scores[i] = uint16_t(b[0] | b[1] << 8);
        out.times[i] = uint32_t(b[2]) | uint32_t(b[3]) << 8 | uint32_t(b[4]) << 16 | uint32_t(b[5]) << 24;
        // Any score above kActivityScoreMax other than kNoActivityScore rejects the whole file.
        if (out.scores[i] > kActivityScoreMax && out.scores[i] != kNoActivityScore)
            return false;
    }
    *scan = std::move(out);
    return true;
}

bool SaveActivityScan(const std::string& clip, const FILE_IDENTITY& identity, const ACTIVITY_PARAMS& params,
                      const ACTIVITY_SCAN& scan, std::string* error)
{
    // Each frame needs both a score and a time; mismatched lengths are refused before any file is
    // touched.
    if (scan.times.size() != scan.scores.size()) {
        *error = "scores and times differ in length";
        return false;
    }
    const std::string path = ActivityCachePath(clip, params, error);
    if (path.empty())
        return false;
    // The header is written in the order LoadActivityScan reads it: magic, clip, identity, params,
    // then the size and frames lines.
    std::string data = Header(Absolute(clip), identity, params);
    data += "size " + std::to_string(scan.width) + " " + std::to_string(scan.height) + " fps " +
            std::to_string(scan.fps) + " avi " + (scan.avi ? "1" : "0") + "\nframes " + std::to_string(scan.scores.size()) + "\n";
    const size_t start = data.size();
    // The body goes in place after the text, six bytes a frame in the same little-endian layout
    // the loader decodes.
    data.resize(start + scan.scores.size() * 6);
    auto* b = reinterpret_cast<unsigned char*>(&data[start]);
    for (size_t i = 0; i < scan.scores.size(); ++i, b += 6) {
        const uint16_t s = scan.scores[i];
        const uint32_t t = scan.times[i];
        b[0] = uint8_t(s), b[1] = uint8_t(s >> 8);
        b[2] = uint8_t(t), b[3] = uint8_t(t >> 8), b[4] = uint8_t(t >> 16), b[5] = uint8_t(t >> 24);
    }
    return WriteFileAtomically(path, data, error);
}
