#include "app/cache/cache_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string HomeFolder()
{
    std::string home = Env("HOME");
    if (!home.empty())
        return home;
    const passwd* pw = ::getpwuid(::getuid());
    return pw && pw->pw_dir ? pw->pw_dir : "";
}

// mkdir -p; true when path is a folder at the end.
bool MakeFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string CacheFolder(const std::string& sub, std::string* error)
{
    std::string base = Env("QUORVEX_CACHE_DIR");
    if (base.empty()) {
        std::string xdg = Env("XDG_CACHE_HOME");
        if (!xdg.empty() && xdg[0] == '/')
            base = xdg + "/quorvex";
        else if (!HomeFolder().empty())
            base = HomeFolder() + "/.cache/quorvex";
    }
    if (base.empty() || base[0] != '/') {
        *error = "no cache folder (HOME is not set)";
        return "";
    }
    std::string path = sub.empty() ? base : base + "/" + sub;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (!MakeFolders(path)) {
        *error = path + ": " + std::strerror(errno);
        return "";
    }
    return path;
}
