// The case's clips checked against the SHA-256 each had when added.
#pragma once

#include <string>
#include <vector>

#include "app/case/case_file.h"

enum class CLIP_HASH_STATE { SAME, CHANGED, MISSING, UNREADABLE };

struct CASE_CLIP_CHECK {
    std::string path;      // as the case names it
    std::string resolved;  // the file that was read
    CLIP_HASH_STATE state = CLIP_HASH_STATE::SAME;
    std::string sha256;  // now; empty when it could not be read
    std::string error;
};

// A clip path of the case file at casePath: absolute as it is, else from
// the case file's folder.
std::string ResolveCasePath(const std::string& casePath, const std::string& clipPath);

// Re-hashes every clip of the case in its order.
std::vector<CASE_CLIP_CHECK> CheckCaseClips(const CASE_FILE& c, const std::string& casePath);

// "same", "changed", "missing", "unreadable".
const char* ClipHashStateKey(CLIP_HASH_STATE state);
