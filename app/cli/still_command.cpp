// The print and snapshot commands' shared options and input.
#include "app/cli/still_command.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/cli/cli_options.h"
#include "app/cli/lang_lookup.h"

bool ParseStillOptions(int argc, char** argv, bool allowOverwrite, STILL_COMMAND_OPTIONS& o)
{
    for (int i = 0; i < argc; ++i) {
        const char* v = nullptr;
        bool ok = true;
        if (OptionValue(argc, argv, i, "--frame", v)) {
            ok = ParseCount(v, 0, o.frame);
        } else if (OptionValue(argc, argv, i, "--out", v)) {
            ok = v && *v;
            if (ok)
                o.out = v;
        } else if (OptionValue(argc, argv, i, "--lang", v)) {
            ok = v && *v;
            if (ok)
                o.lang = v;
        } else if (bool bad = false; TakeTimeOption(argc, argv, &i, &o.time, &bad)) {
            ok = !bad;
        } else if (allowOverwrite && std::strcmp(argv[i], "--overwrite") == 0) {
            o.overwrite = true;
        } else if (o.clip.empty() && argv[i][0] != '-') {
            o.clip = argv[i];
        } else {
            ok = false;
        }
        if (!ok)
            return false;
    }
    return !o.clip.empty() && o.frame >= 0 && !o.out.empty();
}

int LoadStillInput(const char* command, const STILL_COMMAND_OPTIONS& o, PICKED_FRAME& frame, STILL_INPUT& input,
                   TextLookup& lookup)
{
    const std::string file = FindLanguage(o.lang.empty() ? "english" : o.lang);
    if (file.empty() && !o.lang.empty()) {
        std::fprintf(stderr, "quorvex-cli: %s: no language file '%s'\n", command, o.lang.c_str());
        return 2;
    }
    lookup = LanguageLookup(file);

    CClipInfoPanel panel(lookup);
    panel.SetDateFormat(o.time.dateOrder);
    if (o.time.utc)
        setenv("TZ", "UTC0", 1);  // the panel shows local time: make it UTC
    std::string error;
    switch (PickFrame(o.clip, o.frame, PictureFormat::Yuy2, panel, frame, error)) {
    case PickResult::Found:
        break;
    case PickResult::TooFew:
        std::fprintf(stderr, "quorvex-cli: %s: no picture %lld: %s\n", command, o.frame, error.c_str());
        return 1;
    case PickResult::BadClip:
        std::fprintf(stderr, "quorvex-cli: %s: %s\n", o.clip.c_str(), error.c_str());
        return 2;
    }
    input.held = frame.picture.data();
    input.width = frame.width;
    input.height = frame.height;
    input.format = frame.format;
    input.ipCamera = frame.ipCamera;
    const PANEL_TEXTS texts = panel.Texts();
    input.timeText = texts.time;
    input.cameraText = texts.camera;
    input.modeText = texts.mode;
    return 0;
}
