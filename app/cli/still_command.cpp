// The print and snapshot commands' shared options and input.
#include "app/cli/still_command.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/cli/cli_command.h"
#include "app/cli/lang_lookup.h"

void AddStillOptions(CLI::App* command, STILL_COMMAND_OPTIONS& o, bool allowOverwrite, const char* outName,
                     const char* outHelp)
{
    command->add_option("CLIP", o.clip, "the clip")->required()->type_name("");
    command->add_option("--frame", o.frame, "the frame: its 0-based video frame number, every video frame counting")
        ->required()
        ->check(AtLeast(0))
        ->type_name("N");
    command->add_option("-o,--out", o.out, outHelp)->required()->type_name(outName);
    command->add_option("--lang", o.lang, "language of the texts: a name such as english, or an INI file")
        ->type_name("NAME");
    AddTimeOptions(command, o.time, true);
    if (allowOverwrite)
        command->add_flag("--overwrite", o.overwrite, "replace a file of the same name");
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
        std::fprintf(stderr, "quorvex-cli: %s: no frame %lld: %s\n", command, o.frame, error.c_str());
        return 1;
    case PickResult::NoPicture:
        std::fprintf(stderr, "quorvex-cli: %s: %s\n", command, error.c_str());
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
