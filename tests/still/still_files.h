// Test helpers of the snapshot folder and dialog tests: a temporary folder,
// whole-file reads and writes, and prompts that answer with a fixed choice.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/still/folder_rules.h"
#include "tests/support/temp_dir.h"

// The snapshot tests call the shared temporary folder by this name.
using TempFolder = TempDir;

inline void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Prompts that answer every question with `answer` and keep what they were shown.
struct RecordingPrompts {
    bool answer = false;
    std::vector<std::string> asked, warned;
    FOLDER_PROMPTS Get()
    {
        return {[this](const std::string& q) {
                    asked.push_back(q);
                    return answer;
                },
                [this](const std::string& m) { warned.push_back(m); }};
    }
};
