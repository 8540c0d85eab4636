// The commands of quorvex-cli. Each file adds its subcommand with its
// options and its work; main.cpp calls these in the order of --help.
#pragma once

#include <CLI/CLI.hpp>

void AddInfoCommand(CLI::App& app);
void AddVerifyCommand(CLI::App& app);
void AddSetCommand(CLI::App& app);
void AddFramemd5Command(CLI::App& app);
void AddFramesCommand(CLI::App& app);
void AddAudioCommand(CLI::App& app);
void AddExportCommand(CLI::App& app);
void AddPlayCommand(CLI::App& app);
void AddSnapshotCommand(CLI::App& app);
void AddPrintCommand(CLI::App& app);
void AddActivityCommand(CLI::App& app);
void AddCaseCommand(CLI::App& app);

struct STILL_COMMAND_OPTIONS;
int RunPrintCommand(const STILL_COMMAND_OPTIONS& options);
int RunSnapshotCommand(const STILL_COMMAND_OPTIONS& options);
