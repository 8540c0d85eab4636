// ClipKindOf: the AVI signature wins over any name; otherwise the extension
// of the file name, in any case, decides.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/clipfiles/clip_kind.h"

TEST(ClipKind, SignatureThenExtension)
{
    namespace fs = std::filesystem;
    // Adding the process id to the folder name keeps two test processes that run at once from
    // sharing or deleting each other's files.
    const fs::path dir = fs::temp_directory_path() / ("qv_clip_kind_" + std::to_string(::getpid()));
    // The folder itself ends in .exp, so the cases under it show that only the file's own name
    // counts: "clips.exp/noext" is None.
    fs::create_directories(dir / "clips.exp");
    // The temporary ofstream is closed at the end of the statement, so the bytes are on disk
    // before ClipKindOf reads the file.
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    };
    // The length 16 is needed because the literal holds NUL bytes, and building from a plain char
    // pointer would stop at the first of them.
    const std::string riff("RIFF\x10\0\0\0AVI LIST", 16);
    const struct {
        std::string path;
        ClipKind kind;
    } cases[] = {
        {write("clips.exp/day1.avi", riff), ClipKind::Avi},
        {write("clip.Exp", "not riff"), ClipKind::Export},
        {write("CLIP.EXP", ""), ClipKind::Export},
        {write("named.exp", riff), ClipKind::Avi},
        {write("movie.AvI", "x"), ClipKind::Avi},
        {write("notes.txt", "x"), ClipKind::None},
        {write("riff.bin", riff), ClipKind::Avi},
        {write(".exp", "x"), ClipKind::None},
        {write("clip.exp.txt", "x"), ClipKind::None},
        {(dir / "missing.exp").string(), ClipKind::Export},
        {(dir / "clips.exp/noext").string(), ClipKind::None},
    };
    // "named.exp" holding RIFF is Avi, while "missing.exp", which is never written, is still
    // Export by its name.
    for (const auto& c : cases)
        EXPECT_EQ(ClipKindOf(c.path), c.kind) << c.path;
    fs::remove_all(dir);
}
