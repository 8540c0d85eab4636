// Option parsing helpers.
#include "app/cli/cli_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

bool ParseCount(const char* text, long long minimum, long long& value)
{
    if (!text || !*text)
        return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != 0 || v < minimum)
        return false;
    value = v;
    return true;
}

bool OptionValue(int argc, char** argv, int& i, const char* name, const char*& value)
{
    const size_t n = std::strlen(name);
    if (std::strncmp(argv[i], name, n) != 0)
        return false;
    if (argv[i][n] == '=') {
        value = argv[i] + n + 1;
        return true;
    }
    if (argv[i][n] != 0)
        return false;
    value = i + 1 < argc ? argv[++i] : nullptr;
    return true;
}
