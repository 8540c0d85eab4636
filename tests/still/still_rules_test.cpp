// The snapshot folder's rules, the overwrite guard of the save, and the
// printed page's layout.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/still/folder_rules.h"
#include "app/still/print_layout.h"
#include "app/still/snapshot_picture.h"
#include "app/still/snapshot_save.h"
#include "tests/still/still_files.h"

namespace fs = std::filesystem;

TEST(FolderRules, NamesAndPaths)
{
    for (const char* good : {"a", "Snapshots 2013", "a.b", "x-y_z", "été"})
        EXPECT_TRUE(IsValidFolderName(good)) << good;
    for (const char* bad : {"", ".", "..", "a.", " a", "a ", "\ta", "x*y", "a:b", "a\\b", "a|b", "a?", "<a>", "\"q\""})
        EXPECT_FALSE(IsValidFolderName(bad)) << bad;

    struct Case { const char* path; int want; };
    const Case cases[] = {
        {"/", FOLDER_OK},
        {"/tmp", FOLDER_OK},
        {"/tmp/Snapshots/2013", FOLDER_OK},  // need not exist when only checked
        {"", FOLDER_INVALID},
        {"Snapshots", FOLDER_INVALID},       // relative
        {"./Snapshots", FOLDER_INVALID},
        {"/tmp/Snapshots/", FOLDER_INVALID}, // trailing '/'
        {"/tmp//b", FOLDER_INVALID},         // empty component
        {"/tmp/a./b", FOLDER_INVALID},
        {"/tmp/ a", FOLDER_INVALID},
        {"/tmp/x*y", FOLDER_INVALID},
        {"/tmp/../etc", FOLDER_INVALID},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckFolderPath(c.path, true), c.want) << c.path;
    // "/" plus kMaxFolderPathBytes letters is kMaxFolderPathBytes + 1 bytes long, one past the
    // limit.
    EXPECT_EQ(CheckFolderPath("/" + std::string(kMaxFolderPathBytes, 'a'), true), FOLDER_INVALID);
}

TEST(FolderRules, CreatesEachLevelOrSaysItCannot)
{
    TempFolder tmp;
    // With false the check also creates the path, making every missing level, here both Snapshots
    // and Snapshots/2013.
    EXPECT_EQ(CheckFolderPath(tmp / "Snapshots/2013", false), FOLDER_OK);
    EXPECT_TRUE(FolderExists(tmp / "Snapshots") && FolderExists(tmp / "Snapshots/2013"));
    EXPECT_EQ(CheckFolderPath(tmp / "Snapshots/2013", false), FOLDER_OK);  // already there

    WriteFile(tmp / "file", "x");
    // A regular file at the path, or at a parent level as in "file/sub", yields
    // FOLDER_CANNOT_CREATE rather than FOLDER_INVALID.
    EXPECT_EQ(CheckFolderPath(tmp / "file", false), FOLDER_CANNOT_CREATE);
    EXPECT_EQ(CheckFolderPath(tmp / "file/sub", false), FOLDER_CANNOT_CREATE);
    // An invalid later component creates nothing.
    EXPECT_EQ(CheckFolderPath(tmp / "new/x*y", false), FOLDER_INVALID);
    // The whole path is validated before anything is made, so "new" is never created for the bad
    // "x*y" below it.
    EXPECT_FALSE(fs::exists(tmp / "new"));
}

TEST(FolderRules, CreationIsOfferedFirst)
{
    TempFolder tmp;
    RecordingPrompts p;
    // 0 means the folder exists or was made, -1 that creation was declined; invalid or failed
    // paths return their FOLDER_ codes and warn through the prompts.
    EXPECT_EQ(ValidateOrCreateFolder(tmp.str(), p.Get()), 0);  // exists: nothing asked
    EXPECT_TRUE(p.asked.empty() && p.warned.empty());

    const std::string path = tmp / "Snapshots/2013";
    // Each p.Get() returns new callbacks that still record into p, so questions and warnings build
    // up across calls.
    EXPECT_EQ(ValidateOrCreateFolder(path, p.Get()), -1);  // declined: nothing made, nothing said
    ASSERT_EQ(p.asked.size(), 1u);
    EXPECT_EQ(p.asked[0], "The folder " + path + " does not exist. Do you want the folder to be created?");
    EXPECT_TRUE(p.warned.empty());
    EXPECT_FALSE(fs::exists(tmp / "Snapshots"));

    p.answer = true;
    EXPECT_EQ(ValidateOrCreateFolder(path, p.Get()), 0);
    EXPECT_TRUE(FolderExists(path));

    EXPECT_EQ(ValidateOrCreateFolder("Snapshots", p.Get()), FOLDER_INVALID);
    EXPECT_EQ(p.warned.back(), "The folder Snapshots is invalid. Please reenter.");
    WriteFile(tmp / "file", "x");
    const size_t asked = p.asked.size();
    // "file/sub" does not exist, so creation is offered and accepted, then fails because its
    // parent is a file, which draws the "can not be created" warning.
    EXPECT_EQ(ValidateOrCreateFolder(tmp / "file/sub", p.Get()), FOLDER_CANNOT_CREATE);
    EXPECT_EQ(p.warned.back(), "The folder " + (tmp / "file/sub") + " can not be created. Please double check.");
    EXPECT_EQ(p.asked.size(), asked + 1);  // offered, then failed
    // "file" already exists as a file, so it is reported as uncreatable with no offer.
    EXPECT_EQ(ValidateOrCreateFolder(tmp / "file", p.Get()), FOLDER_CANNOT_CREATE);  // a file, not offered
    EXPECT_EQ(p.asked.size(), asked + 1);
}

TEST(FolderRules, DefaultFolderInHome)
{
    TempFolder tmp;
    bool created = false;
    // The default folder is "QM Series Exported files" inside the given home, and created reports
    // that it was made.
    EXPECT_EQ(DefaultSnapshotFolder(&created, tmp.str()), tmp / "QM Series Exported files");
    EXPECT_TRUE(created);
    EXPECT_TRUE(FolderExists(tmp / "QM Series Exported files"));

    WriteFile(tmp / "home", "not a folder");
    // The home's trailing '/' is not doubled in the result, and since the home is a file nothing
    // is made, so created is false.
    EXPECT_EQ(DefaultSnapshotFolder(&created, tmp / "home/"), tmp / "home/QM Series Exported files");
    EXPECT_FALSE(created);
}

TEST(SnapshotSave, ExistingFileIsKeptUnlessReplacing)
{
    TempFolder tmp;
    std::vector<uint8_t> bgr(64 * 48 * 3, 128);
    CSnapshotPicture pic;
    // The picture needs Create() and then Prepare() with the source pixels before it can be saved.
    ASSERT_TRUE(pic.Create() && pic.Prepare(bgr.data(), 64, 48, PictureFormat::Bgr24));
    WriteFile(tmp / "shot.jpg", "precious");
    std::FILE* sink = std::tmpfile();
    // KeepExisting finds "shot.jpg" already there, returns Exists and leaves the file untouched.
    EXPECT_EQ(SaveSnapshot(pic, tmp.str(), "shot", sink, SnapshotOverwrite::KeepExisting), SnapshotResult::Exists);
    EXPECT_EQ(ReadFile(tmp / "shot.jpg"), "precious");
    // The sink receives error lines; an existing file is not an error, so nothing is written and
    // its position stays 0.
    EXPECT_EQ(std::ftell(sink), 0);  // no error line for a file that is there
    EXPECT_EQ(SaveSnapshot(pic, tmp.str(), "shot", sink, SnapshotOverwrite::ReplaceExisting), SnapshotResult::Saved);
    EXPECT_EQ(ReadFile(tmp / "shot.jpg").substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(SaveSnapshot(pic, tmp.str(), "new", sink, SnapshotOverwrite::KeepExisting), SnapshotResult::Saved);
    // The target is the folder joined with the name plus ".jpg".
    EXPECT_EQ(SnapshotTargetPath(tmp.str(), "new"), tmp / "new.jpg");
    std::fclose(sink);
}

TEST(PrintLayout, PositionsScaleWithTheResolution)
{
    const PRINT_TEXTS texts{"Image Print", "Date/Time  22/05/2013", "Channel  3", "Mode  Motion"};
    struct Case {
        int dpiX, dpiY;
        PAGE_RECT heading, time, picture;
        PAGE_LINE underline, frameTop, rule;
        PAGE_FONT headingFont, textFont;
    };
    const Case cases[] = {
        {600, 600, {1100, 570, 3600, 770}, {1800, 4050, 4320, 4180}, {300, 1000, 4300, 4000},
         {1100, 730, 3600, 730}, {280, 980, 4320, 980}, {50, 6600, 4500, 6600}, {150, 100}, {100, 50}},
        {300, 300, {550, 285, 1800, 385}, {900, 2025, 2160, 2090}, {150, 500, 2150, 2000},
         {550, 365, 1800, 365}, {140, 490, 2160, 490}, {25, 3300, 2250, 3300}, {75, 50}, {50, 25}},
        {1200, 600, {2200, 570, 7200, 770}, {3600, 4050, 8640, 4180}, {600, 1000, 8600, 4000},
         {2200, 730, 7200, 730}, {560, 980, 8640, 980}, {100, 6600, 9000, 6600}, {150, 200}, {100, 100}},
    };
    const auto SameRect = [](const PAGE_RECT& a, const PAGE_RECT& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    const auto SameLine = [](const PAGE_LINE& a, const PAGE_LINE& b) {
        return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dpiX) + "x" + std::to_string(c.dpiY));
        const PRINT_PAGE_LAYOUT p = MakePrintPageLayout(c.dpiX, c.dpiY, texts);
        ASSERT_EQ(p.texts.size(), 4u);
        ASSERT_EQ(p.lines.size(), 7u);
        EXPECT_TRUE(SameRect(p.texts[0].rect, c.heading));
        EXPECT_TRUE(p.texts[0].heading && p.texts[0].align == PageTextAlign::Centre);
        EXPECT_TRUE(SameRect(p.texts[1].rect, c.time));
        for (int i = 1; i < 4; ++i)
            EXPECT_TRUE(!p.texts[i].heading && p.texts[i].align == PageTextAlign::Right);
        // The last text's bottom scales the same way: 4480 at 600 dpi, 2240 at 300.
        EXPECT_EQ(p.texts[3].rect.bottom, static_cast<int>(4480 * c.dpiY / 600));
        EXPECT_TRUE(SameRect(p.picture, c.picture));
        EXPECT_TRUE(SameLine(p.lines[0], c.underline));
        EXPECT_TRUE(SameLine(p.lines[2], c.frameTop));
        EXPECT_TRUE(SameLine(p.lines[6], c.rule));
        EXPECT_EQ(p.headingFont.height, c.headingFont.height);
        EXPECT_EQ(p.headingFont.width, c.headingFont.width);
        EXPECT_EQ(p.textFont.height, c.textFont.height);
        EXPECT_EQ(p.textFont.width, c.textFont.width);
        // The pen is one pixel per 600 dpi of the smaller axis, and 1 when either axis is below
        // 600; all three cases here give 1.
        EXPECT_EQ(p.penWidth, c.dpiX / 600 > 0 && c.dpiY / 600 > 0 ? std::min(c.dpiX, c.dpiY) / 600 : 1);
        EXPECT_EQ(p.texts[0].text, "Image Print");
        EXPECT_EQ(p.texts[2].text, "Channel  3");
    }
}

TEST(PrintLayout, TextsAndCrop)
{
    const TextLookup lookup = [](const std::string& s, const std::string& k, const std::string&) {
        // Returning "SECTION.KEY" lets the checks see which language keys each line uses.
        return s + "." + k;
    };
    const PRINT_TEXTS t = MakePrintTexts(lookup, " 22/05/2013 14:05:07", " IP 2", " Motion");
    EXPECT_EQ(t.heading, "MAIN.IMAGE_PRINT");
    // Each line joins label and value with a space, and the values' own leading space makes the
    // two spaces seen.
    EXPECT_EQ(t.timeLine, "JPEGPREVIEW.TIME  22/05/2013 14:05:07");
    EXPECT_EQ(t.cameraLine, "JPEGPREVIEW.CHANNEL  IP 2");
    EXPECT_EQ(t.modeLine, "MAIN.RECODINGMODE  Motion");
    // With no lookup function every text comes back empty.
    EXPECT_EQ(MakePrintTexts({}, "", "", "").heading, "");

    // Cut to 63 bytes, never inside a UTF-8 character.
    EXPECT_EQ(PrintLine(std::string(70, 'a'), "b").size(), kPrintLineMaxBytes);
    const std::string cut = PrintLine(std::string(61, 'a'), "\xC3\xA9\xC3\xA9");  // 61 + ' ' + 2 + 2
    // 61 letters plus the space make 62 bytes; the first two-byte é would reach 64, past 63, so
    // the line stops after the space.
    EXPECT_EQ(cut, std::string(61, 'a') + " ");
    EXPECT_EQ(PrintLine("Mode", " Motion"), "Mode  Motion");

    struct Crop { int w, h, rows; };
    for (const Crop& c : {Crop{704, 576, 3}, Crop{352, 288, 2}, Crop{720, 576, 2}, Crop{352, 240, 0},
                          Crop{704, 480, 0}, Crop{1280, 720, 0}, Crop{0, 0, 0}})
        EXPECT_EQ(StillTopCrop(c.w, c.h), c.rows) << c.w << "x" << c.h;
}
