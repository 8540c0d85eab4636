// ReportVerify.
#include "app/cli/verify_report.h"

#include <cstdio>

#include "app/cli/json_writer.h"

int ReportVerify(const std::string& path, bool json, const VERIFY_RESULT& r)
{
    if (json) {
        JsonWriter j;
        if (r.kind)
            j.Field("kind", std::string(r.kind));
        j.Field(r.firstKey, r.first).Field(r.secondKey, r.second).Field("unchecked", r.unchecked);
        j.Key("failures").IntArray(r.failures);
        j.Key("error");
        if (r.complete)
            j.Null();
        else
            j.String(r.error);
        std::fputs(j.Finish().c_str(), stdout);
    } else if (r.opened) {
        std::printf("checked %lld %s and %lld %s; %lld unchecked; %zu failed\n",
                    (long long)r.first, r.firstWords, (long long)r.second, r.secondWords,
                    (long long)r.unchecked, r.failures.size());
        for (const uint32_t index : r.failures)
            std::printf("failed %s %u\n", r.itemWord, index);
    }

    if (!r.complete) {
        std::fprintf(stderr, "quorvex-cli: %s: %s\n", path.c_str(),
                     r.opened ? r.error.c_str() : ("invalid clip: " + r.error).c_str());
        return 2;
    }
    if (!r.failures.empty()) {
        std::fprintf(stderr, "quorvex-cli: %s: %zu frames failed their check\n", path.c_str(),
                     r.failures.size());
        return 1;
    }
    std::fprintf(stderr, "quorvex-cli: %s: every checked frame passed\n", path.c_str());
    return 0;
}
