// LoadCachedCheck, StoreCachedCheck: one small text file per clip.
#include "app/set/check_cache.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/cache/atomic_file.h"
#include "app/cache/cache_folder.h"

namespace {

// Every cache file must start with this line; a file that starts otherwise is ignored.
constexpr const char* kMagic = "quorvex set check 1";

// Falls back to the path as given when it cannot be made absolute. Normalising removes . and ..
// segments, so different spellings of one path share an entry.
std::string AbsolutePath(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

// The cache file of a clip: a 64-bit FNV-1a hash of its absolute path.
std::string EntryPath(const std::string& clip, std::string* error)
{
    const std::string folder = CacheFolder("sets", error);
    if (folder.empty())
        return {};
    // The hash is taken over the absolute path, so a clip reached by a relative path finds the
    // same entry. The file name is the hash as 16 hex digits.
    uint64_t h = 1469598103934665603ull;
    for (const unsigned char c : AbsolutePath(clip))
        h = (h ^ c) * 1099511628211ull;
    char name[32];
    std::snprintf(name, sizeof name, "%016" PRIx64 ".check", h);
    return folder + "/" + name;
}

// Unknown text reads as NotChecked, and the loader treats NotChecked as having no usable state.
ClipIntegrity StateOfKey(const std::string& key)
{
    if (key == "intact")
        return ClipIntegrity::Intact;
    if (key == "frames_failed")
        return ClipIntegrity::FramesFailed;
    if (key == "damaged")
        return ClipIntegrity::Damaged;
    return ClipIntegrity::NotChecked;
}

}  // namespace

bool SameStat(const FILE_IDENTITY& a, const FILE_IDENTITY& b)
{
    // A file counts as unchanged only when size, modification time in nanoseconds and inode all
    // agree.
    return a.size == b.size && a.mtimeNs == b.mtimeNs && a.inode == b.inode;
}

bool StatMatches(const std::string& path, const FILE_IDENTITY& cached)
{
    struct stat st {};
    // A path that cannot be stat'ed never matches.
    if (::stat(path.c_str(), &st) != 0)
        return false;
    FILE_IDENTITY now;
    now.size = uint64_t(st.st_size);
    // Seconds and nanoseconds are combined into one count, so two writes within the same second
    // still differ.
    now.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    now.inode = uint64_t(st.st_ino);
    return SameStat(now, cached);
}

bool LoadCachedCheck(const std::string& path, CACHED_CHECK* out)
{
    std::string error;
    const std::string file = EntryPath(path, &error);
    if (file.empty())
        return false;
    std::ifstream in(file);
    std::string line;
    // A missing cache folder, an absent file or a different first line returns false and leaves
    // out untouched.
    if (!std::getline(in, line) || line != kMagic)
        return false;
    CACHED_CHECK entry;
    bool pathMatches = false, haveIdentity = false, haveState = false;
    // Bounds: a cache file is ours, but a damaged one must not blow up.
    size_t lines = 0;
    // At most 63 lines after the first are read, and any later lines are ignored. Keys may come in
    // any order. For a repeated key the last value wins, except failed, whose numbers accumulate.
    while (std::getline(in, line) && ++lines < 64) {
        const size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        // A line with no space is a key with an empty value.
        const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "path") {
            // The stored path must equal this clip's absolute path, so two clips whose paths hash
            // alike do not get each other's result.
            pathMatches = value == AbsolutePath(path);
        } else if (key == "identity") {
            haveIdentity = ParseFileIdentity(value, &entry.identity);
        } else if (key == "state") {
            entry.check.state = StateOfKey(value);
            haveState = entry.check.state != ClipIntegrity::NotChecked;
        } else if (key == "checked") {
            // strtoll gives 0 for text that does not start with a number.
            entry.check.checked = std::strtoll(value.c_str(), nullptr, 10);
        } else if (key == "unchecked") {
            entry.check.unchecked = std::strtoll(value.c_str(), nullptr, 10);
        } else if (key == "error") {
            entry.check.error = value;
        } else if (key == "failed") {
            std::istringstream numbers(value);
            uint32_t n;
            // Reading stops at the first non-number, or once 2^24 frames are held.
            while (numbers >> n && entry.check.failedFrames.size() < (1u << 24))
                entry.check.failedFrames.push_back(n);
        }
    }
    // Path, identity and a known state are required; counts, error and failed frames keep their
    // defaults when absent.
    if (!pathMatches || !haveIdentity || !haveState)
        return false;
    *out = std::move(entry);
    return true;
}

bool StoreCachedCheck(const std::string& path, const CACHED_CHECK& entry, std::string* error)
{
    const std::string file = EntryPath(path, error);
    if (file.empty())
        return false;
    // The fields are written one per line as a key and a space, the form the loader splits on.
    std::string text = std::string(kMagic) + "\npath " + AbsolutePath(path) + "\nidentity " +
                       FileIdentityText(entry.identity) + "\nstate " + IntegrityKey(entry.check.state) +
                       "\nchecked " + std::to_string(entry.check.checked) + "\nunchecked " +
                       std::to_string(entry.check.unchecked) + "\nerror ";
    // Newlines in the error become spaces, so the error stays on one line and its text cannot be
    // read as further keys.
    for (const char c : entry.check.error)
        text += c == '\n' ? ' ' : c;
    text += "\nfailed";
    // An empty list leaves the bare key failed, which the loader reads as no frames.
    for (const uint32_t f : entry.check.failedFrames)
        text += " " + std::to_string(f);
    text += "\n";
    return WriteFileAtomically(file, text, error);
}
