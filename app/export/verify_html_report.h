// quorvex-cli verify --report: checks an export or AVI clip's frames as
// verify does, decodes them as the player does for the pictures of failed frames,
// and writes the self-contained HTML report, or for a name ending in .pdf
// the same page as a PDF. The report is written under a temporary name and
// renamed at the end: a failed or cancelled run leaves no file behind.
#pragma once

#include <atomic>
#include <functional>
#include <string>

struct VERIFY_REPORT_OPTIONS {
    // Between 0 and 1, from the calling thread; a few hundred calls at most.
    std::function<void(double)> progress;
    const std::atomic<bool>* cancel = nullptr;
};

struct VERIFY_REPORT_RESULT {
    int code = 2;              // verify's exit code: 0 intact, 1 some frame failed, 2 unreadable or not written
    std::string error;         // why nothing was written ("" when written)
    bool written = false;
    bool cancelled = false;
    std::string verdict;       // the report's verdict line
};

bool WriteVerifyReport(const std::string& clip, const std::string& reportPath,
                       const VERIFY_REPORT_OPTIONS& options, VERIFY_REPORT_RESULT* result);

// The headless tool's form: messages on stderr, verify's exit code returned.
int WriteVerifyHtmlReport(const std::string& clip, const std::string& reportPath);
