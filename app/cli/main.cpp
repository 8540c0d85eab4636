// quorvex-cli: the headless tool. Each command adds itself (commands.h);
// main parses the command line and runs the chosen command's work.
#include <cstdio>
#include <string>

#include "app/cli/cli_command.h"
#include "app/cli/commands.h"
#include "app/cli/progress_line.h"
#include "app/walk/clip_walk.h"

#ifndef QUORVEX_VERSION
#define QUORVEX_VERSION "unknown"
#endif

namespace {

// "quorvex-cli: <what went wrong>" and where help is, for a bad command line.
std::string UsageError(const CLI::App* app, const CLI::Error& e)
{
    std::string name = "quorvex-cli";
    const auto chosen = app->get_subcommands();
    if (!chosen.empty())
        name += " " + chosen.front()->get_name();
    return "quorvex-cli: " + std::string(e.what()) + "\nRun '" + name + " --help' for usage.\n";
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app("Plays and checks the clips that digital video recorders export (.exp and AVI),\n"
                 "with the player's own code and without a window.",
                 "quorvex-cli");
    app.set_version_flag("--version", "quorvex-cli " QUORVEX_VERSION);
    app.require_subcommand(1);
    app.failure_message(UsageError);
    SetExitCodes(&app, "  0  success\n"
                       "  1  the command found what it looks for: frames that fail their check,\n"
                       "     no playable audio, a picture that could not be written\n"
                       "  2  a bad command line, or a clip that cannot be read or is damaged\n"
                       "  3  play --check: a frame failed its watermark check\n"
                       "Run 'quorvex-cli COMMAND --help' for a command's options and exit codes.");

    CClipWalker::SetReadProgress(ShowClipRead);

    AddInfoCommand(app);
    AddVerifyCommand(app);
    AddSetCommand(app);
    AddFramemd5Command(app);
    AddFramesCommand(app);
    AddAudioCommand(app);
    AddExportCommand(app);
    AddPlayCommand(app);
    AddSnapshotCommand(app);
    AddPrintCommand(app);
    AddActivityCommand(app);
    AddCaseCommand(app);

    if (argc > 1 && argv[1][0] != '-') {
        bool known = false;
        for (const CLI::App* command : app.get_subcommands({}))
            known |= command->get_name() == argv[1];
        if (!known) {
            std::fprintf(stderr, "quorvex-cli: unknown command '%s'\nRun 'quorvex-cli --help' for usage.\n",
                         argv[1]);
            return 2;
        }
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version end here with 0; every error with 2.
        const int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }
    return ChosenCommandRun()();
}
