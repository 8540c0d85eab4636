// Resource look-up order, the start path and the command-line clip.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/ui/program_paths.h"

namespace fs = std::filesystem;

// Each step adds a.bmp one place higher in the look-up order, so the result moves from the
// installed share folder to bin/Quorvex/res and then to bin/res.
TEST(ProgramPaths, ResourcesResFirstThenQuorvexThenInstalled)
{
    // The process id in the folder name keeps parallel runs from sharing files.
    const fs::path root = fs::temp_directory_path() / ("qv_paths_" + std::to_string(::getpid()));
    const fs::path bin = root / "bin";
    fs::create_directories(bin / "res");
    fs::create_directories(bin / "Quorvex" / "res");
    fs::create_directories(root / "share" / "quorvex" / "res");
    auto touch = [](const fs::path& p) { std::ofstream(p) << "x"; };
    touch(root / "share/quorvex/res/a.bmp");
    EXPECT_EQ(FindResource(bin.string(), "a.bmp"), (root / "share/quorvex/res/a.bmp").string());
    touch(bin / "Quorvex/res/a.bmp");
    EXPECT_EQ(FindResource(bin.string(), "a.bmp"), (bin / "Quorvex/res/a.bmp").string());
    touch(bin / "res/a.bmp");
    EXPECT_EQ(FindResource(bin.string(), "a.bmp"), (bin / "res/a.bmp").string());
    EXPECT_EQ(FindResource(bin.string(), "missing.bmp"), "");
    // A directory named dir.bmp exists in the highest-ranked folder, yet the look-up returns
    // empty, so only files are found.
    fs::create_directories(bin / "res" / "dir.bmp");  // a folder is not a resource
    EXPECT_EQ(FindResource(bin.string(), "dir.bmp"), "");
    fs::remove_all(root);
}

TEST(ProgramPaths, StartPathAndClipArgument)
{
    // A relative path is joined to the current folder and ".." is folded away: "../a/clip.exp"
    // from /home/u/videos gives /home/u/a/clip.exp. Absolute paths stay as they are, and an empty
    // path stays empty.
    EXPECT_EQ(ResolveStartPath("clip.exp", "/home/u/videos"), "/home/u/videos/clip.exp");
    EXPECT_EQ(ResolveStartPath("../a/clip.exp", "/home/u/videos"), "/home/u/a/clip.exp");
    EXPECT_EQ(ResolveStartPath("/data/clip.exp", "/home/u"), "/data/clip.exp");
    EXPECT_EQ(ResolveStartPath("", "/home/u"), "");
    // The clip is the first argument not starting with a dash. After "--", the next argument
    // counts even with a dash. Spaces stay part of the name.
    const struct {
        std::vector<std::string> args;
        std::string clip;
    } cases[] = {
        {{}, ""},
        {{"a.exp", "b.exp"}, "a.exp"},
        {{"-x", "--flag", "/abs/c.avi"}, "/abs/c.avi"},
        {{"--", "-odd.exp"}, "-odd.exp"},
        {{"my clip.exp"}, "my clip.exp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClipArgument(c.args), c.clip);
    EXPECT_FALSE(ExecutableFolder().empty());
}

TEST(ProgramPaths, LanguageFileOrder)
{
    const fs::path root = fs::temp_directory_path() / ("qv_lang_" + std::to_string(::getpid()));
    const fs::path bin = root / "bin", cwd = root / "clips";
    for (const fs::path& d : {bin / "res", bin / "Quorvex/res", cwd / "res", cwd / "Quorvex/res",
                              root / "share/quorvex/res"})
        fs::create_directories(d);
    auto touch = [](const fs::path& p) { std::ofstream(p) << "[MAIN]\n"; };
    const std::string b = bin.string(), c = cwd.string();
    // With every folder empty, nothing is found.
    EXPECT_EQ(FindLanguageFile(b, "german.ini", c), "");
    // Each file found makes the ones after it in the order unused.
    const fs::path order[] = {root / "share/quorvex/res/german.ini", cwd / "Quorvex/res/german.ini",
                              bin / "Quorvex/res/german.ini", cwd / "res/german.ini", bin / "res/german.ini"};
    // Each pass creates the next higher-ranked copy. Top to bottom, the order is bin/res, cwd/res,
    // bin/Quorvex/res, cwd/Quorvex/res, then share.
    for (const fs::path& p : order) {
        touch(p);
        EXPECT_EQ(FindLanguageFile(b, "german.ini", c), p.string());
    }
    // Without a current folder only the program's folders count.
    fs::remove(bin / "res/german.ini");
    // cwd/res/german.ini still exists and outranks bin/Quorvex/res, so the result shows the
    // current folder is skipped.
    EXPECT_EQ(FindLanguageFile(b, "german.ini", ""), (bin / "Quorvex/res/german.ini").string());
    fs::remove_all(root);
}
