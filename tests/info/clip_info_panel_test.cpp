// CClipInfoPanel: which fields a refresh writes and with what texts; mode
// names come from a real language file through CIniFile.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/info/clip_info_panel.h"
#include "platform/ini_file.h"
#include "tests/info/scoped_tz.h"

namespace {

// Fed to both Avi and Header, where it is cut to 32 bits; the value fits, so the time texts of the
// tests read this exact second.
constexpr int64_t kTime = 1267798029;  // 5 March 2010 14:07:09 UTC

// Each test gets a fresh language file at a per-process temp path, TZ fixed to UTC, and a panel
// whose text lookup goes through m_ini. SetUp selects /clips/a.exp with IP camera 0 and opens it,
// so the first frame of a test writes every field.
class ClipInfoPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the name keeps test processes running side by side from sharing one
        // file.
        m_iniPath = std::filesystem::temp_directory_path() / ("panel_test_" + std::to_string(getpid()) + ".ini");
        // Only these three MODE keys exist; the mode tests rely on which modes find a text here
        // and which do not.
        WriteLanguage("[MODE]\nNORMAL=Normal\nMOTION=Motion\nUNKNOWN=Unknown\n");
        m_ini.SetPath(m_iniPath.string());
        m_panel.SetClip("/clips/a.exp", 0);
        m_panel.OnOpen("/clips/a.exp");
    }
    void TearDown() override { std::filesystem::remove(m_iniPath); }
    // Truncating replaces the whole file, so a key left out of the new text is gone from it; the
    // relabel test leaves only NORMAL.
    void WriteLanguage(const std::string& text) { std::ofstream(m_iniPath, std::ios::trunc) << text; }

    // Defaults give mode 1 and the PAL flag; the time is cut to the 32-bit field.
    static AVI_FRAME_INFO Avi(int64_t time, uint8_t camera = 0, uint8_t mode = 1, uint8_t flags = AVI_INFO_PAL)
    {
        AVI_FRAME_INFO i;
        i.time = uint32_t(time), i.camera = camera, i.mode = mode, i.flags = flags;
        return i;
    }
    static FRAME_HEADER Header(uint32_t width, uint32_t height, uint8_t standard)
    {
        // Value-initialised, so every field not set below is zero; only size and standard vary
        // between calls.
        FRAME_HEADER h{};
        h.time = uint32_t(kTime), h.mode = 1, h.width = width, h.height = height, h.standard = standard;
        return h;
    }

    // Declared first, so TZ is UTC before the panel exists and is restored only after the other
    // members are destroyed.
    ScopedTz m_tz{"UTC"};
    std::filesystem::path m_iniPath;
    CIniFile m_ini;
    // The lookup takes section, key and default and is declared after m_ini, so the captured m_ini
    // already exists when the panel is built.
    CClipInfoPanel m_panel{[this](const std::string& s, const std::string& k, const std::string& d) {
        return m_ini.GetString(s, k, d);
    }};
};

TEST_F(ClipInfoPanelTest, WritesOnlyFieldsWhoseTextChanged)
{
    // First frame after OnOpen: every field is written, each text starting with a space, and
    // camera byte 2 is shown as 3, one above the byte.
    PANEL_UPDATE u = m_panel.FromAviInfo(Avi(kTime, 2, 3));
    EXPECT_EQ(u.changed, unsigned(PANEL_ALL));
    EXPECT_EQ(u.texts.fileName, " /clips/a.exp");
    EXPECT_EQ(u.texts.standard, " PAL");
    EXPECT_EQ(u.texts.time, " 05/03/2010 14:07:09");
    EXPECT_EQ(u.texts.mode, " Motion");
    EXPECT_EQ(u.texts.camera, " 3");

    // The same frame again changes no text, so no bit is set; one second later only the time
    // differs, and clearing the PAL flag only the standard.
    EXPECT_EQ(m_panel.FromAviInfo(Avi(kTime, 2, 3)).changed, 0u);
    EXPECT_EQ(m_panel.FromAviInfo(Avi(kTime + 1, 2, 3)).changed, unsigned(PANEL_TIME));
    EXPECT_EQ(m_panel.FromAviInfo(Avi(kTime + 1, 2, 3, 0)).changed, unsigned(PANEL_STANDARD));

    // The date order rewrites the time on screen at once; the next frame
    // of the same second changes nothing.
    u = m_panel.SetDateFormat(DATE_ORDER_MDY);
    // The rewrite uses the last frame's second (kTime + 1, so 14:07:10), now month first, and the
    // stored texts take it too.
    EXPECT_EQ(u.changed, unsigned(PANEL_TIME));
    EXPECT_EQ(u.texts.time, " 03/05/2010 14:07:10");
    EXPECT_EQ(m_panel.Texts().time, " 03/05/2010 14:07:10");
    EXPECT_EQ(m_panel.FromAviInfo(Avi(kTime + 1, 2, 3, 0)).changed, 0u);
    // Before any frame of a clip there is no time to rewrite.
    m_panel.OnOpen("/clips/b.exp");
    EXPECT_EQ(m_panel.SetDateFormat(DATE_ORDER_DMY).changed, 0u);
}

// IP numbers 3, 1 and 8 are shown as "IP n" whatever the camera byte; 0, 9 and -1 fall back to the
// byte plus one, so 4 reads 5 and 255 reads 256 with no 8-bit wrap.
TEST_F(ClipInfoPanelTest, CameraText)
{
    const struct {
        int ipCamera;
        uint8_t camera;
        const char* text;
    } cases[] = {{0, 4, " 5"}, {3, 4, " IP 3"}, {9, 4, " 5"}, {1, 0, " IP 1"}, {8, 0, " IP 8"}, {-1, 255, " 256"}};
    for (const auto& c : cases) {
        m_panel.SetClip("/clips/a.exp", c.ipCamera);
        EXPECT_EQ(m_panel.FromAviInfo(Avi(kTime, c.camera)).texts.camera, c.text) << c.ipCamera;
    }
}

// Mode 1 and 3 take the NORMAL and MOTION texts, mode 2 gets only the leading space, and 0, 9 and
// 255 take the UNKNOWN text.
TEST_F(ClipInfoPanelTest, ModeTextFromTheLanguageFile)
{
    const struct {
        uint32_t mode;
        const char* text;
    } cases[] = {{1, " Normal"}, {3, " Motion"}, {2, " "}, {0, " Unknown"}, {9, " Unknown"}, {255, " Unknown"}};
    for (const auto& c : cases)
        EXPECT_EQ(m_panel.FromAviInfo(Avi(kTime, 0, uint8_t(c.mode))).texts.mode, c.text) << c.mode;

    // A panel built with no lookup has no text for any mode and returns just the space.
    CClipInfoPanel noLanguage;
    EXPECT_EQ(noLanguage.RecordingModeText(1), " ");
}

TEST_F(ClipInfoPanelTest, LanguageSwitchRelabelsTheModeOnlyAfterAFrame)
{
    // No frame yet, so there is no mode text to relabel.
    EXPECT_EQ(m_panel.RelabelMode().changed, 0u);
    m_panel.FromAviInfo(Avi(kTime, 0, 1));
    WriteLanguage("[MODE]\nNORMAL=Normal-DE\n");
    // The rewritten file is read on relabel: only the mode field changes, and the next identical
    // frame changes nothing because the stored text is already the new one.
    const PANEL_UPDATE u = m_panel.RelabelMode();
    EXPECT_EQ(u.changed, unsigned(PANEL_MODE));
    EXPECT_EQ(u.texts.mode, " Normal-DE");
    EXPECT_EQ(m_panel.FromAviInfo(Avi(kTime, 0, 1)).changed, 0u);
}

// The picture size overrides the header's standard byte: 704x480 and the other sizes of the table
// give NTSC, 704x576 gives PAL; with width 0 the byte decides, and byte 7 reads "Unknown Type".
TEST_F(ClipInfoPanelTest, PictureSizeDecidesTheExportStandard)
{
    const struct {
        uint32_t width, height;
        uint8_t standard;
        const char* text;
        uint8_t after;
    } cases[] = {
        {704, 480, STANDARD_PAL, " NTSC", STANDARD_NTSC},   // the size wins
        {704, 576, STANDARD_NTSC, " PAL", STANDARD_PAL},
        {500, 500, STANDARD_PAL, " NTSC", STANDARD_NTSC},   // other sizes in the table count as NTSC
        {0, 480, STANDARD_PAL, " PAL", STANDARD_PAL},       // no size: the header's byte stays
        {0, 480, 7, " Unknown Type", 7},
        {4096, 4096, STANDARD_NTSC, " NTSC", STANDARD_NTSC},
    };
    for (const auto& c : cases) {
        FRAME_HEADER h = Header(c.width, c.height, c.standard);
        EXPECT_EQ(m_panel.FromFrameHeader(h).texts.standard, c.text) << c.width << "x" << c.height;
        // FromFrameHeader writes the decided standard back into the header it was given, so
        // h.standard afterwards is the after column.
        EXPECT_EQ(h.standard, c.after);
    }
}

TEST_F(ClipInfoPanelTest, ReopenRewritesEveryField)
{
    FRAME_HEADER h = Header(704, 576, STANDARD_PAL);
    EXPECT_EQ(m_panel.FromFrameHeader(h).changed, unsigned(PANEL_ALL));
    EXPECT_EQ(m_panel.FromFrameHeader(h).changed, 0u);
    // Reopening, even the same path, forgets the stored texts, so the same header writes all
    // fields again.
    m_panel.OnOpen("/clips/a.exp");
    EXPECT_EQ(m_panel.FromFrameHeader(h).changed, unsigned(PANEL_ALL));
}

TEST_F(ClipInfoPanelTest, FramesAfterShowFileNameFillTheBlankedFieldsAgain)
{
    const AVI_FRAME_INFO info = Avi(kTime);
    m_panel.FromAviInfo(info);
    // ShowFileName keeps the name and blanks the four other texts to empty strings, not even the
    // leading space, in the update and in the stored texts.
    const PANEL_UPDATE blank = m_panel.ShowFileName();
    EXPECT_EQ(blank.changed, unsigned(PANEL_ALL));
    EXPECT_EQ(blank.texts.fileName, " /clips/a.exp");
    EXPECT_EQ(blank.texts.time + blank.texts.camera + blank.texts.mode + blank.texts.standard, "");
    EXPECT_EQ(m_panel.Texts().time, "");

    // The same frame then refills every blanked field; the file name text is unchanged, so its bit
    // stays clear.
    const PANEL_UPDATE again = m_panel.FromAviInfo(info);
    EXPECT_EQ(again.changed, unsigned(PANEL_ALL & ~PANEL_FILE_NAME));
    EXPECT_EQ(again.texts.time, " 05/03/2010 14:07:09");
}

}  // namespace
