// What daily use of the window needs: the clip's name in view, clear words
// for missing, refused and cut clips, the Open dialog's filters and the
// choices remembered from one start to the next.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/ui/player_dialog.h"
#include "tests/ui/ui_test_support.h"

namespace {

const std::string kBuild = QUORVEX_BUILD_DIR;
const std::string kSample = kBuild + "/sample/sample.exp";

class WindowDaily : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = kBuild + "/tests/ui/daily";
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        m_dialog = std::make_unique<CPlayerDialog>(kBuild);
        ShowStarted(*m_dialog);
    }
    void TearDown() override
    {
        m_dialog->RequestShutdown(QDialog::Accepted);
        m_dialog.reset();
    }
    std::string Clip(const std::string& name, const std::string& options)
    {
        const std::string path = m_dir + "/" + name;
        const std::string command = std::string(QV_CLIPWRITER) + " '" + path + "' " + options + " >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return path;
    }
    void OpenPaused(const std::string& path)
    {
        m_dialog->OpenCurrentPath(QString::fromStdString(path));
        ASSERT_TRUE(WaitEvents([&] { return Shown() >= 0 && !Label(IDC_TIME)->text().trimmed().isEmpty(); }));
        m_dialog->PauseCommand();
        ASSERT_TRUE(WaitEvents([&] { return Thread().Idle() && !Thread().Playing(); }));
    }
    CDisplayThread& Thread() { return m_dialog->Core().Thread(); }
    int64_t Shown() { return Thread().ShownVideoFrame(); }
    QLabel* Label(int id) { return m_dialog->findChild<QLabel*>(QString::number(id)); }
    int Notices(const std::string& part)
    {
        int n = 0;
        for (size_t i = 0; i < m_notices.Total(); ++i)
            n += m_notices.Text(i).find(part) != std::string::npos;
        return n;
    }

    std::string m_dir;
    CNoticeAnswerer m_notices;
    std::unique_ptr<CPlayerDialog> m_dialog;
};

}  // namespace

TEST_F(WindowDaily, LongPathShowsTheClipsNameAndTheTitleNamesIt)
{
    const std::string folder = m_dir + "/" + std::string(60, 'f') + "/" + std::string(60, 'g');
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/evidence_cam3.exp";
    std::filesystem::copy_file(kSample, path);
    OpenPaused(path);
    const QString shown = Label(IDC_FILE_NAME)->text().trimmed();
    EXPECT_TRUE(shown.endsWith("evidence_cam3.exp")) << shown.toStdString();
    EXPECT_LE(Label(IDC_FILE_NAME)->fontMetrics().horizontalAdvance(Label(IDC_FILE_NAME)->text()),
              Label(IDC_FILE_NAME)->contentsRect().width());
    EXPECT_EQ(Label(IDC_FILE_NAME)->toolTip().toStdString(), path);
    // Paused: the name, then the frame number the title showed before.
    ASSERT_TRUE(WaitEvents([&] { return m_dialog->TitleFrame() >= 0; }));
    const QString title = m_dialog->windowTitle();
    EXPECT_TRUE(title.contains(" – evidence_cam3.exp – ")) << title.toStdString();
    EXPECT_TRUE(title.endsWith(QString(" – Frame %1").arg(m_dialog->TitleFrame()))) << title.toStdString();
}

TEST_F(WindowDaily, MissingRefusedAndCutClipsSayWhy)
{
    const std::string invalid = m_dialog->GetString("MESSAGE", "INVALIDE", "");
    const std::string missing = m_dir + "/gone/clip.exp";
    // From the command line (the program opens it by path) and from Open (Ctrl+O).
    m_dialog->OpenCurrentPath(QString::fromStdString(missing));
    ASSERT_TRUE(WaitEvents([&] { return Notices(missing) == 1; }));
    EXPECT_NE(m_notices.Last().find("does not exist"), std::string::npos) << m_notices.Last();
    m_dialog->SetFileChooser([&] { return QString::fromStdString(missing); });
    m_dialog->activateWindow();  // a shortcut needs the active window
    (void)QTest::qWaitForWindowActive(m_dialog.get());
    QTest::keyClick(m_dialog.get(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(WaitEvents([&] { return Notices(missing) == 2; }));
    EXPECT_NE(m_notices.Last().find("does not exist"), std::string::npos) << m_notices.Last();
    EXPECT_EQ(Notices(invalid), 0);

    // Refused: the reader's reason under the refusal.
    const std::string broken = m_dir + "/broken.exp", avi = m_dir + "/broken.avi";
    std::ofstream(broken) << std::string(4096, 'x');
    std::ofstream(avi) << "RIFF" << std::string("\x10\x00\x00\x00", 4) << "AVI LIST" << std::string(64, '\0');
    const struct {
        std::string path, reason;
    } refused[] = {{broken, "unknown model code"}, {avi, "cannot be read"}};
    for (const auto& r : refused) {
        const size_t before = m_notices.Total();
        m_dialog->OpenCurrentPath(QString::fromStdString(r.path));
        ASSERT_TRUE(WaitEvents([&] { return m_notices.Total() > before; })) << r.path;
        const std::string& text = m_notices.Last();
        EXPECT_EQ(text.rfind(invalid + "\n", 0), 0u) << text;
        EXPECT_NE(text.find(r.reason, invalid.size()), std::string::npos) << "[" << text << "]";
    }

    // A clip that ends inside a frame header: said once, when play gets there.
    const std::string cut = Clip("cut.exp", "--model QM2070 --frames 6 --no-audio");
    std::ofstream(cut, std::ios::app) << std::string(7, '\x01');
    const std::string cutText = m_dialog->GetString("MESSAGE", "CUTHEADER", "");
    ASSERT_FALSE(cutText.empty());
    m_dialog->OpenCurrentPath(QString::fromStdString(cut));
    ASSERT_TRUE(WaitEvents([&] { return m_notices.Count(cutText) == 1; }, 10000));
    ASSERT_TRUE(WaitEvents([&] { return !Thread().Playing(); }));
    QTest::keyClick(m_dialog.get(), Qt::Key_Space);  // plays again from the start to the end
    ASSERT_TRUE(WaitEvents([&] { return Thread().Playing(); }));
    ASSERT_TRUE(WaitEvents([&] { return !Thread().Playing(); }, 10000));
    RunEvents(200);
    EXPECT_EQ(m_notices.Count(cutText), 1);
}
