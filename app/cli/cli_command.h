// What the command files share: how a subcommand hands its work to main,
// and the help texts every command uses.
#pragma once

#include <functional>

#include <CLI/CLI.hpp>

// Sets the work of a subcommand. main runs it once the whole command line
// has parsed; its result is the exit code.
void SetCommandRun(CLI::App* command, std::function<int()> run);
// The work of the subcommand on the command line (empty before parsing).
const std::function<int()>& ChosenCommandRun();

// A whole number of at least minimum, as an option's check.
CLI::Validator AtLeast(long long minimum);

// Adds --help's exit code lines to a (sub)command.
void SetExitCodes(CLI::App* command, const char* lines);
