// CIniFile: string lookups in a language file of "[section]" headers and
// "key=value" lines (UTF-8, an optional BOM). The file is read again on every
// lookup, so an edit takes effect on the next one. The same text can also be
// held in memory instead of a file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

class CIniFile {
public:
    // Values longer than this many characters (code points) are cut.
    static constexpr size_t kMaxValueChars = 260;
    // Larger files are not read: every lookup gives its default.
    static constexpr size_t kMaxFileBytes = 1u << 20;

    // Lookups read this file; drops text set by SetText.
    void SetPath(const std::string& path)
    {
        m_strPath = path;
        m_text.reset();
    }
    const std::string& Path() const { return m_strPath; }
    // Lookups read this text, under the same rules and size limit as a file,
    // until the next SetPath.
    void SetText(std::string text) { m_text = std::move(text); }

    // The value of key in section (both matched without regard to ASCII
    // case), trimmed of blanks and of one pair of surrounding quotes, and cut
    // to kMaxValueChars characters. def when there is neither text nor a
    // path, the file cannot be read, or the section or key is missing; a
    // key that is present with an empty value gives the empty string.
    std::string GetString(const std::string& section, const std::string& key, const std::string& def) const;

private:
    std::string m_strPath;
    std::optional<std::string> m_text;
};

// Looks key up in the text of an INI file; false when the section or the key
// is missing. Exposed for the tests and the fuzz target.
bool FindIniValue(const std::string& text, const std::string& section, const std::string& key, std::string* value);
