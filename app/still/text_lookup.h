// The language-text lookup the still dialogs and the printed page take from
// their caller: (section, key, default) -> text, as CIniFile::GetString.
#pragma once

#include <functional>
#include <string>

using TextLookup = std::function<std::string(const std::string& section, const std::string& key,
                                             const std::string& def)>;

// The text of key, or def when no lookup is given.
inline std::string LookupText(const TextLookup& lookup, const std::string& section, const std::string& key,
                              const std::string& def = std::string())
{
    return lookup ? lookup(section, key, def) : def;
}
