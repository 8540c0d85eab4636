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
