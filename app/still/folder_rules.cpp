// The snapshot folder's rules.
#include "app/still/folder_rules.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

bool IsEdgeChar(char c)
{
    return c == '\t' || c == ' ' || c == '.';
}

std::string WithPath(const char* format, const std::string& path)
{
    const char* at = std::strstr(format, "%s");
    return std::string(format, at) + path + (at + 2);
}

std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/";
}

}  // namespace

bool IsValidFolderName(const std::string& name)
{
    if (name.empty() || IsEdgeChar(name.front()) || IsEdgeChar(name.back()))
        return false;
    return name.find_first_of(std::string("\"*/:<>?\\|\0", 10)) == std::string::npos;
}

bool FolderExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int CheckFolderPath(const std::string& path, bool checkOnly)
{
    if (path.empty() || path.front() != '/' || path.size() > kMaxFolderPathBytes)
        return FOLDER_INVALID;
    if (path == "/")
        return FOLDER_OK;
    // Names first, so that nothing is created for a path that is invalid.
    for (size_t start = 1; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (!IsValidFolderName(path.substr(start, end - start)))
            return FOLDER_INVALID;
        start = end + 1;
    }
    if (checkOnly)
        return FOLDER_OK;
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string prefix = path.substr(0, end);
        ::mkdir(prefix.c_str(), 0777);  // an existing folder is fine
        if (!FolderExists(prefix))
            return FOLDER_CANNOT_CREATE;
        if (end == std::string::npos)
            return FOLDER_OK;
    }
}

std::string FolderInvalidMessage(const std::string& path)
{
    return WithPath("The folder %s is invalid. Please reenter.", path);
}

std::string FolderCannotCreateMessage(const std::string& path)
{
    return WithPath("The folder %s can not be created. Please double check.", path);
}

std::string FolderCreateQuestion(const std::string& path)
{
    return WithPath("The folder %s does not exist. Do you want the folder to be created?", path);
}

int ValidateOrCreateFolder(const std::string& path, const FOLDER_PROMPTS& prompts)
{
    const auto reject = [&](int r) {
        if (prompts.warn)
            prompts.warn(r == FOLDER_INVALID ? FolderInvalidMessage(path) : FolderCannotCreateMessage(path));
        return r;
    };
    int r = CheckFolderPath(path, true);
    if (r != FOLDER_OK)
        return reject(r);
    if (FolderExists(path))
        return FOLDER_OK;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        return reject(FOLDER_CANNOT_CREATE);  // something else has that name
    if (!prompts.ask || !prompts.ask(FolderCreateQuestion(path)))
        return -1;
    r = CheckFolderPath(path, false);
    return r == FOLDER_OK ? r : reject(r);
}

std::string DefaultSnapshotFolderPath(const std::string& home)
{
    std::string path = home.empty() ? HomeFolder() : home;
    if (path.empty() || path.back() != '/')
        path += '/';
    return path + "QM Series Exported files";
}

std::string DefaultSnapshotFolder(bool* created, const std::string& home)
{
    const std::string path = DefaultSnapshotFolderPath(home);
    if (!FolderExists(path))
        ::mkdir(path.c_str(), 0777);
    if (created)
        *created = FolderExists(path);
    return path;
}
