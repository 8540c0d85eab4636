// quorvex-cli: the headless tool. Picks the command by its first argument.
#include "app/cli/commands.h"

#include <cstdio>
#include <cstring>

namespace {

struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* usage;
};

const Command kCommands[] = {
    {"info", RunInfo, "info CLIP [--json] [--utc] [--date-order dmy|mdy]"},
    {"verify", RunVerify, "verify CLIP [--json] [--report FILE.html|FILE.pdf]"},
    {"audio", RunAudio, "audio CLIP --out FILE.wav"},
    {"play", RunPlay, "play CLIP [--no-audio] [--check] [--date-order dmy|mdy] [--trace FILE]"
                        " [--snapshot-every N DIR]"},
    {"framemd5", RunFramemd5, "framemd5 CLIP [--format planar|yuy2|bgr24] [--from I] [--to J]"},
    {"export", RunExport, "export CLIP --out FILE.mp4 [--format mp4|mkv] [--from I] [--to J] [--from-time T]"
                            " [--to-time T] [--burn-in]"},
    {"frames", RunFrames, "frames CLIP --out DIR [--format jpg|yuv|bmp] [--every N] [--from I] [--to J]"},
    {"snapshot", RunSnapshot, "snapshot CLIP --frame N --out DIR [--date-order dmy|mdy] [--utc] [--overwrite]"},
    {"print", RunPrint, "print CLIP --frame N --out PAGE.pdf [--lang NAME] [--date-order dmy|mdy] [--utc]"},
};

int Usage()
{
    std::fprintf(stderr, "usage: quorvex-cli COMMAND ...\n");
    for (const Command& c : kCommands)
        std::fprintf(stderr, "  quorvex-cli %s\n", c.usage);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    for (const Command& c : kCommands) {
        if (std::strcmp(argv[1], c.name) == 0)
            return c.run(argc - 2, argv + 2);
    }
    std::fprintf(stderr, "quorvex-cli: unknown command '%s'\n", argv[1]);
    return Usage();
}
