// A temporary folder for tests, removed with its contents.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// A temporary folder removed with its contents when the object goes.
class TempDir {
public:
    TempDir()
    {
        char name[] = "/tmp/qvtestdirXXXXXX";
        if (mkdtemp(name))
            m_path = name;
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& str() const { return m_path; }
    std::string operator/(const std::string& rest) const { return m_path + "/" + rest; }

    // File names in the folder, sorted.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_path))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string m_path;
};
