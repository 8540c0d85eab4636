// The language of the headless commands.
#include "app/cli/lang_lookup.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "app/cli/language_file.h"
#include "platform/ini_file.h"

std::string FindLanguage(const std::string& name)
{
    if (name.find('/') != std::string::npos) {
        struct stat st {};
        return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? name : std::string();
    }
    const auto isLetter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
    if (name.empty() || !std::all_of(name.begin(), name.end(), isLetter))
        return std::string();
    std::string file = name;
    std::transform(file.begin(), file.end(), file.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return FindLanguageFile(file + ".ini");
}

TextLookup LanguageLookup(const std::string& file)
{
    CIniFile ini;
    ini.SetPath(file);
    return [ini](const std::string& section, const std::string& key, const std::string& def) {
        return ini.GetString(section, key, def);
    };
}
