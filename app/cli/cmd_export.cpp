// quorvex-cli export: a clip (or a range of it) to MP4 or Matroska; see
// clip_export.h for what is carried over and what is encoded.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/cli/clip_export.h"
#include "app/cli/commands.h"

namespace {

const char kUsage[] =
    "usage: quorvex-cli export CLIP --out FILE.mp4 [--format mp4|mkv] [--from I] [--to J]"
    " [--from-time T] [--to-time T]\n";

bool ParseNumber(const char* text, int64_t& value)
{
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (!*text || *end || v < 0)
        return false;
    value = v;
    return true;
}

const char* StartText(ExportStart start)
{
    switch (start) {
    case ExportStart::EditList:
        return "from the key frame before, hidden by an edit list";
    case ExportStart::Reencoded:
        return "encoded from the first picture (decoded from the key frame before)";
    case ExportStart::AtKeyFrame:
        break;
    }
    return "at a key frame";
}

}  // namespace

int RunExport(int argc, char** argv)
{
    CLIP_EXPORT_OPTIONS o;
    bool bad = false;
    std::string format = "mp4";
    for (int i = 0; i < argc && !bad; ++i) {
        const bool more = i + 1 < argc;
        if (std::strcmp(argv[i], "--out") == 0 && more)
            o.out = argv[++i];
        else if (std::strcmp(argv[i], "--format") == 0 && more)
            format = argv[++i];
        else if (std::strcmp(argv[i], "--from") == 0 && more)
            bad = !ParseNumber(argv[++i], o.from);
        else if (std::strcmp(argv[i], "--to") == 0 && more)
            bad = !ParseNumber(argv[++i], o.to);
        else if (std::strcmp(argv[i], "--from-time") == 0 && more)
            bad = !ParseNumber(argv[++i], o.fromTime);
        else if (std::strcmp(argv[i], "--to-time") == 0 && more)
            bad = !ParseNumber(argv[++i], o.toTime);
        else if (std::strcmp(argv[i], "--burn-in") == 0)
            o.burnIn = true;
        else if (o.clip.empty() && argv[i][0] != '-')
            o.clip = argv[i];
        else
            bad = true;
    }
    if (bad || o.clip.empty() || o.out.empty() || (format != "mp4" && format != "mkv")) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    o.mkv = format == "mkv";
    CLIP_EXPORT_RESULT r;
    if (!ExportClip(o, &r)) {
        std::fprintf(stderr, "quorvex-cli: %s: %s\n", o.clip.c_str(), r.error.c_str());
        return r.cancelled ? 3 : 2;
    }
    std::printf("exported frames %lld..%lld: %lld pictures (%s), start %s\n", (long long)r.firstFrame,
                (long long)r.lastFrame, (long long)r.pictures, r.videoMode.c_str(), StartText(r.start));
    if (r.psnr > 0)
        std::printf("psnr %.2f dB against the player's pictures\n", r.psnr);
    if (r.undecodable > 0)
        std::printf("%lld frames the player cannot show were left out\n", (long long)r.undecodable);
    if (r.audioSamples > 0)
        std::printf("sound %lld samples at %d Hz, offset %lld ms from the first picture\n",
                    (long long)r.audioSamples, r.audioRate, (long long)r.audioOffsetMs);
    std::printf("source sha256 %s\n", r.sha256.c_str());
    return 0;
}
