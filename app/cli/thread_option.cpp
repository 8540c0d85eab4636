// AddThreadsOption and ThreadCount.
#include "app/cli/thread_option.h"

#include <algorithm>
#include <thread>

void AddThreadsOption(CLI::App* command, int* threads)
{
    command->add_option("--threads", *threads, "threads working on one clip (default: the machine's cores)")
        ->type_name("N")
        ->check(CLI::Range(1, 256));
}

int ThreadCount(int option)
{
    if (option > 0)
        return option;
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 256u));
}
