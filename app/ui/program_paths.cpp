// Program folder, resource look-up and the start path.
#include "app/ui/program_paths.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string ExecutableFolder()
{
    std::error_code ec;
    // This reads the Linux /proc link. Any error gives an empty string instead of an exception.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    return exe.parent_path().string();
}

std::vector<std::string> ResourceFolders(const std::string& programFolder)
{
    const fs::path base(programFolder);
    // With an empty programFolder the paths come out relative ("res", ...). The third path is
    // normalized so that ".." is removed from it.
    return {(base / "res").string(), (base / "Quorvex" / "res").string(),
            (base / ".." / "share" / "quorvex" / "res").lexically_normal().string()};
}

std::string FindResource(const std::string& programFolder, const std::string& name)
{
    for (const std::string& folder : ResourceFolders(programFolder)) {
        std::error_code ec;
        const fs::path p = fs::path(folder) / name;
        // The error_code form makes an unreadable entry count as absent instead of throwing; the
        // first hit wins.
        if (fs::is_regular_file(p, ec))
            return p.string();
    }
    return {};
}

std::string FindLanguageFile(const std::string& programFolder, const std::string& name,
                             const std::string& currentDir)
{
    const fs::path base(programFolder), cwd(currentDir);
    // The program folder and the current folder alternate at each level. Only the path that is
    // found is normalized.
    std::vector<fs::path> candidates = {base / "res" / name};
    if (!currentDir.empty())
        candidates.push_back(cwd / "res" / name);
    candidates.push_back(base / "Quorvex" / "res" / name);
    if (!currentDir.empty())
        candidates.push_back(cwd / "Quorvex" / "res" / name);
    candidates.push_back(base / ".." / "share" / "quorvex" / "res" / name);
    for (const fs::path& p : candidates) {
        std::error_code ec;
        if (fs::is_regular_file(p, ec))
            return p.lexically_normal().string();
    }
    return {};
}

std::string ResolveStartPath(const std::string& argument, const std::string& startDir)
{
    // An empty argument stays empty. Absolute paths are only normalized; relative ones are joined
    // to startDir first.
    if (argument.empty())
        return {};
    const fs::path p(argument);
    if (p.is_absolute())
        return p.lexically_normal().string();
    return (fs::path(startDir) / p).lexically_normal().string();
}

std::string ClipArgument(const std::vector<std::string>& arguments)
{
    // For example, {"-v", "--", "-clip.mov"} gives "-clip.mov", and {"--x", "a.mov", "b.mov"}
    // gives "a.mov". Empty arguments are skipped everywhere.
    bool options = true;
    for (const std::string& a : arguments) {
        if (options && a == "--") {
            options = false;
            continue;
        }
        // Absolute paths begin with "/": on this system only "-" marks an option.
        if (options && !a.empty() && a[0] == '-')
            continue;
        if (!a.empty())
            return a;
    }
    return {};
}
