#include "app/case/case_clips.h"

#include <sys/stat.h>

#include <cerrno>

#include "app/case/case_store.h"

std::string ResolveCasePath(const std::string& casePath, const std::string& clipPath)
{
    if (!clipPath.empty() && clipPath[0] == '/')
        return clipPath;
    const size_t slash = casePath.rfind('/');
    if (slash == std::string::npos)
        return clipPath;
    return casePath.substr(0, slash + 1) + clipPath;
}

std::vector<CASE_CLIP_CHECK> CheckCaseClips(const CASE_FILE& c, const std::string& casePath)
{
    std::vector<CASE_CLIP_CHECK> checks;
    for (const CASE_CLIP& clip : c.clips) {
        CASE_CLIP_CHECK k;
        k.path = clip.path;
        k.resolved = ResolveCasePath(casePath, clip.path);
        struct stat st {};
        if (::stat(k.resolved.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
            k.state = CLIP_HASH_STATE::MISSING;
            k.error = "no such file";
        } else if (!FileSha256(k.resolved, &k.sha256, &k.error)) {
            k.state = CLIP_HASH_STATE::UNREADABLE;
        } else if (k.sha256 != clip.sha256) {
            k.state = CLIP_HASH_STATE::CHANGED;
        }
        checks.push_back(std::move(k));
    }
    return checks;
}

const char* ClipHashStateKey(CLIP_HASH_STATE state)
{
    switch (state) {
    case CLIP_HASH_STATE::SAME: return "same";
    case CLIP_HASH_STATE::CHANGED: return "changed";
    case CLIP_HASH_STATE::MISSING: return "missing";
    case CLIP_HASH_STATE::UNREADABLE: return "unreadable";
    }
    return "unreadable";
}
