// ReportVerify.
#include "app/cli/verify_report.h"

#include <cstdio>

#include "app/cli/finish_walk.h"
#include "app/cli/progress_line.h"

std::string FailedFrameText(const VERIFY_RESULT::FAILURE& f)
{
    std::string text = "frame " + std::to_string(f.frame);
    if (f.record >= 0)
        text += " (record " + std::to_string(f.record) + ")";
    return text;
}

namespace {

Json* g_record = nullptr;

void FillJson(Json& j, const std::string& path, const VERIFY_RESULT& r)
{
    j["kind"] = r.end.opened ? Json(r.kind) : Json(nullptr);
    j["path"] = path;
    j[r.firstKey] = r.first;
    j[r.secondKey] = r.second;
    j["unchecked"] = r.unchecked;
    Json failures = Json::array();
    for (const VERIFY_RESULT::FAILURE& f : r.failures)
        failures.push_back(Json{{"frame", f.frame}, {"record", f.record >= 0 ? Json(f.record) : Json(nullptr)}});
    j["failures"] = std::move(failures);
    j["error"] = OrNull(WalkErrorText(r.end, true));
}

}  // namespace

void SetVerifyRecord(Json* record) { g_record = record; }

int ReportVerify(const std::string& path, Json* json, const VERIFY_RESULT& r)
{
    if (g_record)
        FillJson(*g_record, path, r);
    if (json) {
        FillJson(*json, path, r);
    } else if (r.end.opened) {
        std::printf("checked %lld %s and %lld %s; %lld unchecked; %zu failed\n", (long long)r.first,
                    r.firstWords, (long long)r.second, r.secondWords, (long long)r.unchecked,
                    r.failures.size());
        for (const VERIFY_RESULT::FAILURE& f : r.failures)
            std::printf("failed %s\n", FailedFrameText(f).c_str());
    }

    if (FinishWalk(path, r.end, true) != 0)
        return 2;
    if (!r.failures.empty()) {
        CliMessage(path, std::to_string(r.failures.size()) + " frames failed their check");
        return 1;
    }
    CliMessage(path, "every checked frame passed");
    return 0;
}
