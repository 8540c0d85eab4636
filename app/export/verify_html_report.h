// quorvex-cli verify --report: checks an export clip's frames as verify
// does, decodes them as the player does for the pictures of failed frames,
// and writes the self-contained HTML report, or for a name ending in .pdf
// the same page as a PDF. Returns verify's exit code (0
// intact, 1 some frame failed, 2 unreadable or not written).
#pragma once

#include <string>

int WriteVerifyHtmlReport(const std::string& clip, const std::string& reportPath);
