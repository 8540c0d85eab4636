// ClipKindOf: signature first, then the extension.
#include "app/clipfiles/clip_kind.h"

#include <cctype>
#include <cstdio>
#include <cstring>

ClipKind ClipKindOfName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0)
        return ClipKind::None;  // no extension, or a hidden file named ".exp"
    std::string ext = name.substr(dot + 1);
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "exp")
        return ClipKind::Export;
    if (ext == "avi")
        return ClipKind::Avi;
    return ClipKind::None;
}

ClipKind ClipKindOf(const std::string& path)
{
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        unsigned char h[12];
        const bool whole = std::fread(h, 1, sizeof h, f) == sizeof h;
        std::fclose(f);
        if (whole && std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "AVI ", 4) == 0)
            return ClipKind::Avi;
    }
    return ClipKindOfName(path);
}
