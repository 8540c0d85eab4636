// quorvex-cli snapshot: saves one picture of a clip as the JPEG the
// snapshot dialog would save, under the name it would propose (the frame
// number appended when another frame of that second has it), with the
// comment naming the clip's SHA-256, the frame, its time and camera.
#include <cstdio>

#include <memory>

#include "app/cli/cli_command.h"
#include "app/cli/commands.h"
#include "app/cli/still_command.h"
#include "app/export/file_digest.h"
#include "app/still/folder_rules.h"
#include "app/still/snapshot_comment.h"
#include "app/still/snapshot_name.h"
#include "app/still/snapshot_picture.h"
#include "app/still/snapshot_save.h"

int RunSnapshotCommand(const STILL_COMMAND_OPTIONS& o)
{
    if (!FolderExists(o.out)) {
        std::fprintf(stderr, "quorvex-cli: snapshot: output folder '%s' does not exist\n", o.out.c_str());
        return 2;
    }
    PICKED_FRAME frame;
    STILL_INPUT input;
    TextLookup lookup;
    if (const int code = LoadStillInput("snapshot", o, frame, input, lookup); code != 0)
        return code;
    CSnapshotPicture picture;
    if (!picture.Create() || !picture.Prepare(input.held, input.width, input.height, input.format)) {
        std::fprintf(stderr, "quorvex-cli: snapshot: a %dx%d picture cannot be saved\n", input.width, input.height);
        return 1;
    }
    FILE_DIGESTS digests;
    std::string error;
    if (!DigestFile(o.clip, &digests, &error)) {
        std::fprintf(stderr, "quorvex-cli: %s: %s\n", o.clip.c_str(), error.c_str());
        return 2;
    }
    const std::string order = o.time.dateOrder == DATE_ORDER_MDY ? "mm/dd/yyyy" : "dd/mm/yyyy";
    const std::string comment = SnapshotComment(digests.sha256, o.frame, input.timeText,
                                                order + (o.time.utc ? ", UTC" : ", local time"), input.cameraText);
    const SnapshotOverwrite overwrite =
        o.overwrite ? SnapshotOverwrite::ReplaceExisting : SnapshotOverwrite::KeepExisting;
    std::string name = SnapshotDefaultName(input.ipCamera, input.cameraText, input.timeText);
    SnapshotResult r = SaveSnapshot(picture, o.out, name, stderr, overwrite, comment);
    if (r == SnapshotResult::Exists) {
        name = SnapshotNameWithFrame(name, o.frame);
        r = SaveSnapshot(picture, o.out, name, stderr, overwrite, comment);
    }
    if (r == SnapshotResult::Exists) {
        std::fprintf(stderr, "quorvex-cli: snapshot: %s exists (--overwrite replaces it)\n",
                     SnapshotTargetPath(o.out, name).c_str());
        return 1;
    }
    if (r != SnapshotResult::Saved)
        return 1;
    std::printf("%s\n", SnapshotTargetPath(o.out, name).c_str());
    return 0;
}

void AddSnapshotCommand(CLI::App& app)
{
    auto o = std::make_shared<STILL_COMMAND_OPTIONS>();
    CLI::App* cmd = app.add_subcommand("snapshot", "save one picture of a clip as the snapshot JPEG, under its proposed name");
    AddStillOptions(cmd, *o, true, "DIR", "the folder, which must exist");
    SetExitCodes(cmd, "  0  the picture was saved; its path is printed\n  1  no such frame or no picture there, a file of that name exists, or it could not be saved\n  2  a bad clip, language or folder\n");
    SetCommandRun(cmd, [o] { return RunSnapshotCommand(*o); });
}
