// The print and snapshot commands' shared options and input.
#include "app/cli/still_command.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/cli/cli_options.h"
#include "app/cli/info_texts.h"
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
        } else if (std::strcmp(argv[i], "--month-first") == 0) {
            o.monthFirst = true;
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
    const std::string file = FindLanguageFile(o.lang.empty() ? "english" : o.lang);
    if (file.empty() && !o.lang.empty()) {
        std::fprintf(stderr, "quorvex-cli: %s: no language file '%s'\n", command, o.lang.c_str());
        return 2;
    }
    lookup = LanguageLookup(file);

    std::string error;
    switch (PickFrame(o.clip, o.frame, PictureFormat::Yuy2, frame, error)) {
    case PickResult::Found:
        break;
    case PickResult::TooFew:
        std::fprintf(stderr, "quorvex-cli: %s: no picture %lld: %s\n", command, o.frame, error.c_str());
        return 1;
    case PickResult::BadClip:
        std::fprintf(stderr, "quorvex-cli: %s: %s\n", o.clip.c_str(), error.c_str());
        return 2;
    }
    tzset();  // the time text is local time
    input.held = frame.picture.data();
    input.width = frame.width;
    input.height = frame.height;
    input.format = frame.format;
    input.ipCamera = frame.ipCamera;
    if (frame.hasInfo) {  // else the panel's fields are empty
        input.timeText = InfoTimeText(frame.time, o.monthFirst);
        input.cameraText = InfoCameraText(frame.ipCamera, frame.camera);
        input.modeText = InfoModeText(lookup, frame.mode);
    }
    return 0;
}
