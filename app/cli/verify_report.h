// The report of quorvex-cli verify, the same for export and AVI clips: the
// counts and failures (text or JSON), the one-line summary on stderr and the
// exit code (0 every checked frame passed, 1 some failed, 2 unreadable).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct VERIFY_RESULT {
    const char* kind = nullptr;  // JSON "kind" when set
    // Two kinds of check with their JSON keys and their words in the text.
    const char* firstKey;
    const char* secondKey;
    const char* firstWords;
    const char* secondWords;
    int64_t first = 0, second = 0, unchecked = 0;
    const char* itemWord;  // "record" or "frame", in the failure lines
    std::vector<uint32_t> failures;
    bool opened = false, complete = false;
    std::string error;
};

int ReportVerify(const std::string& path, bool json, const VERIFY_RESULT& r);
