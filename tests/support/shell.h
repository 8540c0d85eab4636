// Runs a shell command for tests and returns what it printed on stdout.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

// status, when given, gets the command's exit code (-1 when it did not exit).
inline std::string Shell(const std::string& cmd, int* status = nullptr)
{
    std::string out;
    int code = -1;
    if (std::FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        const int s = pclose(p);
        code = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    }
    if (status)
        *status = code;
    return out;
}
