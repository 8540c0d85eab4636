// A started window for one test, with a folder of its own for the clips it
// writes (tests run as processes side by side), and the notices answered.
#pragma once

#include <gtest/gtest.h>

#include <QLabel>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/ui/player_dialog.h"
#include "tests/ui/ui_test_support.h"

class CWindowFixture : public ::testing::Test {
protected:
    // folder: under the build's tests/ui, one subfolder per test in it.
    explicit CWindowFixture(const std::string& folder) : m_folder(folder) {}

    static std::string Build() { return QUORVEX_BUILD_DIR; }
    static std::string Sample() { return Build() + "/sample/sample.exp"; }

    void SetUp() override
    {
        m_dir = Build() + "/tests/ui/" + m_folder + "/" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        m_dialog = std::make_unique<CPlayerDialog>(Build());
        ShowStarted(*m_dialog);
    }
    void TearDown() override
    {
        m_dialog->RequestShutdown(QDialog::Accepted);
        m_dialog.reset();
    }
    // A clip written by the clip writer into the test's folder.
    std::string Clip(const std::string& name, const std::string& options)
    {
        const std::string path = m_dir + "/" + name;
        const std::string command = std::string(QV_CLIPWRITER) + " '" + path + "' " + options + " >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return path;
    }
    // Opens path and waits for its first picture, then pauses there.
    void OpenPaused(const std::string& path)
    {
        m_dialog->OpenCurrentPath(QString::fromStdString(path));
        ASSERT_TRUE(WaitEvents([&] { return Shown() >= 0 && !Label(IDC_TIME)->text().trimmed().isEmpty(); }));
        m_dialog->PauseCommand();
        ASSERT_TRUE(WaitEvents([&] { return Thread().Idle() && !Thread().Playing(); }));
        // A step already under way when the pause came (the first one waits
        // 100 ms after feeding the sound) may still show the next frame.
        for (int64_t before = -2; before != Shown();) {
            before = Shown();
            RunEvents(200);
        }
    }
    CDisplayThread& Thread() { return m_dialog->Core().Thread(); }
    int64_t Shown() { return Thread().ShownVideoFrame(); }
    QLabel* Label(int id) { return m_dialog->findChild<QLabel*>(QString::number(id)); }
    // Notices so far whose text holds part.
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

private:
    std::string m_folder;
};
