// The chosen command's work.
#include "app/cli/cli_command.h"

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

std::function<int()>& Chosen()
{
    static std::function<int()> run;
    return run;
}

}  // namespace

void SetCommandRun(CLI::App* command, std::function<int()> run)
{
    command->callback([run = std::move(run)] { Chosen() = run; });
}

const std::function<int()>& ChosenCommandRun() { return Chosen(); }

void SetExitCodes(CLI::App* command, const char* lines)
{
    command->footer(std::string("Exit codes:\n") + lines);
}

CLI::Validator AtLeast(long long minimum)
{
    const std::string what = "a whole number of at least " + std::to_string(minimum);
    return CLI::Validator(
        [minimum, what](std::string& text) {
            errno = 0;
            char* end = nullptr;
            const long long v = std::strtoll(text.c_str(), &end, 10);
            if (text.empty() || *end != 0 || errno != 0 || v < minimum)
                return "'" + text + "' is not " + what;
            return std::string();
        },
        "");
}
