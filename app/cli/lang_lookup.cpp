// Language files for the headless commands.
#include "app/cli/lang_lookup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "platform/ini_file.h"

namespace {

std::string ProgramFolder()
{
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    std::string path(buf, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool IsFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string FindLanguageFile(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return IsFile(name) ? name : std::string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }))
        return std::string();
    std::string file = name;
    std::transform(file.begin(), file.end(), file.begin(), [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    file += ".ini";
    const std::string program = ProgramFolder();
    for (const char* folder : {"/res/", "/Quorvex/res/", "/../../res/", "/../share/quorvex/res/"}) {
        const std::string path = program + folder + file;
        if (IsFile(path))
            return path;
    }
    return std::string();
}

TextLookup LanguageLookup(const std::string& file)
{
    CIniFile ini;
    ini.SetPath(file);
    return [ini](const std::string& section, const std::string& key, const std::string& def) {
        return ini.GetString(section, key, def);
    };
}
