// The commands of quorvex-cli. Each takes the arguments after its name and
// returns the process exit code. One file per command; main.cpp lists them.
#pragma once

int RunInfo(int argc, char** argv);
int RunVerify(int argc, char** argv);
int RunAudio(int argc, char** argv);
int RunFramemd5(int argc, char** argv);
int RunPlay(int argc, char** argv);
int RunFrames(int argc, char** argv);
int RunExport(int argc, char** argv);
int RunPrint(int argc, char** argv);
int RunSnapshot(int argc, char** argv);

struct STILL_COMMAND_OPTIONS;
int RunPrintCommand(const STILL_COMMAND_OPTIONS& options);
int RunSnapshotCommand(const STILL_COMMAND_OPTIONS& options);
