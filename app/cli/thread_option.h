// --threads N of the commands that work on a whole clip: how many threads
// work on one clip (default: the machine's cores).
#pragma once

#include <CLI/CLI.hpp>

// Adds --threads to the command, parsed into *threads (0 until given; the
// int must live as long as the command).
void AddThreadsOption(CLI::App* command, int* threads);

// The thread count to use: the option's value, or the machine's cores.
int ThreadCount(int option);
