// Runs the headless tool for tests and captures what it prints.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/shell.h"

struct CliRun {
    int code = -1;
    std::string out, err;
};

// Runs quorvex-cli (the QUORVEX_CLI compile definition) with args; stdout
// and stderr are kept apart. env: VAR=value words put before the command.
inline CliRun RunCli(const std::string& args, const std::string& env = "")
{
    char errName[] = "/tmp/qvcliXXXXXX";
    const int fd = mkstemp(errName);
    if (fd >= 0)
        close(fd);
    CliRun r;
    const std::string cmd =
        (env.empty() ? "" : env + " ") + std::string(QUORVEX_CLI) + " " + args + " 2>" + errName;
    r.out = Shell(cmd, &r.code);
    if (std::FILE* f = std::fopen(errName, "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF)
            r.err.push_back(char(c));
        std::fclose(f);
    }
    std::remove(errName);
    return r;
}

// The tool's JSON output parsed (an empty object when it does not parse).
inline nlohmann::ordered_json ParseCliJson(const std::string& text)
{
    auto j = nlohmann::ordered_json::parse(text, nullptr, false);
    return j.is_discarded() ? nlohmann::ordered_json::object() : j;
}

// A top-level value of a JSON object, written as "12", "\"PAL\"", "[3, 5]",
// "null", or "<missing>" when the key is absent or the text does not parse.
inline std::string JsonField(const std::string& text, const std::string& key)
{
    const auto j = ParseCliJson(text);
    if (!j.is_object() || !j.contains(key))
        return "<missing>";
    const auto& v = j[key];
    if (!v.is_array())
        return v.dump();
    std::string out = "[";
    for (size_t i = 0; i < v.size(); ++i)
        out += (i ? ", " : "") + v[i].dump();
    return out + "]";
}

// One member of each object of an array field, as "[5, 10]".
inline std::string JsonMembers(const std::string& text, const std::string& key, const std::string& member)
{
    const auto j = ParseCliJson(text);
    if (!j.is_object() || !j.contains(key) || !j[key].is_array())
        return "<missing>";
    std::string out = "[";
    for (size_t i = 0; i < j[key].size(); ++i) {
        const auto& item = j[key][i];
        out += (i ? ", " : "") + (item.is_object() && item.contains(member) ? item[member].dump() : "<missing>");
    }
    return out + "]";
}

// Line ends in a text.
inline int LineCount(const std::string& text)
{
    int n = 0;
    for (char c : text)
        n += c == '\n';
    return n;
}

// The lines of a text, without their line ends.
inline std::vector<std::string> TextLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(c);
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// Pictures shown in a `play --trace` file: lines whose shown field is 1.
inline int ShownInTrace(const std::string& tracePath)
{
    std::ifstream in(tracePath);
    std::string line;
    int shown = 0;
    while (std::getline(in, line)) {
        double ms;
        unsigned idx, hi, lo, queued;
        int delay, drift, shownFlag, result;
        if (std::sscanf(line.c_str(), "%lf %u %u:%u %d %d %u %d %d", &ms, &idx, &hi, &lo, &delay,
                        &drift, &queued, &shownFlag, &result) == 9)
            shown += shownFlag == 1;
    }
    return shown;
}
