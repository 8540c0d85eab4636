// The language file search of quorvex-cli.
#include "app/cli/language_file.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

std::string FindLanguageFile(const std::string& name)
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    const std::filesystem::path dir = exe.parent_path();
    for (const char* sub : {"res", "Quorvex/res", "../../res", "../share/quorvex/res"}) {
        const std::filesystem::path p = dir / sub / name;
        if (std::filesystem::is_regular_file(p, ec))
            return p.lexically_normal().string();
    }
    return {};
}
