// Switching languages in the window: the file found, the Lang menu's mark,
// the tooltips, re-reading an edited file, and the recording-mode field.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "app/ui/picture_button.h"
#include "app/ui/player_dialog.h"
#include "tests/ui/ui_test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string kBuild = QUORVEX_BUILD_DIR;
const std::string kSample = kBuild + "/sample/sample.exp";

// Reads a key from the build's own copy of a language file, with an empty default, so the expected
// texts follow whatever the files hold.
std::string Value(const std::string& file, const std::string& section, const std::string& key)
{
    CIniFile ini;
    ini.SetPath(kBuild + "/res/" + file);
    return ini.GetString(section, key, "");
}

// The dialog is made in each test through Open, because the first test starts it from a program
// folder of its own.
class Language : public ::testing::Test {
protected:
    void Open(const std::string& programFolder)
    {
        m_dialog = std::make_unique<CPlayerDialog>(programFolder);
        ShowStarted(*m_dialog);
    }
    void TearDown() override
    {
        // The first test closes and resets the dialog itself, and a test may fail before Open, so
        // the pointer can already be null here.
        if (m_dialog)
            m_dialog->RequestShutdown(QDialog::Accepted);
        m_dialog.reset();
    }
    QString Text(int id)
    {
        // Controls are found by an object name equal to their numeric id; a group box shows its
        // title, a label its text.
        QWidget* w = m_dialog->findChild<QWidget*>(QString::number(id));
        if (auto* box = qobject_cast<QGroupBox*>(w))
            return box->title();
        return qobject_cast<QLabel*>(w)->text();
    }
    std::vector<int> Marked()
    {
        std::vector<int> ids;
        // Collects every checked action in the language id range; exactly one should be marked
        // after each switch.
        for (int id = 32780; id <= 32796; ++id)
            if (QAction* a = m_dialog->Action(id); a && a->isChecked())
                ids.push_back(id);
        return ids;
    }

    CNoticeAnswerer m_notices;
    std::unique_ptr<CPlayerDialog> m_dialog;
};

}  // namespace

TEST_F(Language, MissingFileKeepsTextsMovesMarkAndEditedFileIsReread)
{
    // A program folder with English and German only, started elsewhere.
    const fs::path root = fs::temp_directory_path() / ("qv_winlang_" + std::to_string(::getpid()));
    // Only bin/res holds language files at first; the current folder is a different one, so a
    // search there can be told apart later.
    fs::create_directories(root / "bin/res");
    fs::create_directories(root / "cwd");
    for (const char* f : {"english.ini", "german.ini"})
        fs::copy_file(kBuild + "/res/" + f, root / "bin/res" / f, fs::copy_options::overwrite_existing);
    // The old current folder is put back at the end so the change does not outlast this test in
    // the process.
    const QString oldDir = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString((root / "cwd").string()));
    Open((root / "bin").string());

    // English is marked at start with no switch made.
    EXPECT_EQ(Marked(), std::vector<int>{32780});
    m_dialog->SwitchLanguage(32789);
    const QString control = QString::fromStdString(Value("german.ini", "MAIN", "CONTROL"));
    EXPECT_EQ(Text(IDC_CONTROL_GROUP), control);
    EXPECT_EQ(m_dialog->Button(IDC_STOP)->toolTip().toStdString(), Value("german.ini", "TOOLTIP", "STOP"));
    EXPECT_EQ(m_dialog->Action(ID_EXIT)->text().toStdString(), Value("german.ini", "MENU", "EXIT"));
    EXPECT_EQ(Marked(), std::vector<int>{32789});

    // Japanese is nowhere: German stays, the mark moves.
    m_dialog->SwitchLanguage(32781);
    EXPECT_EQ(Text(IDC_CONTROL_GROUP), control);
    EXPECT_EQ(m_dialog->Button(IDC_STOP)->toolTip().toStdString(), Value("german.ini", "TOOLTIP", "STOP"));
    // The path still names german.ini, so no file was loaded for the missing language even though
    // its mark is shown.
    EXPECT_NE(m_dialog->LanguagePath().find("german.ini"), std::string::npos);
    EXPECT_EQ(Marked(), std::vector<int>{32781});

    // German again after its file was edited: the new text shows.
    {
        std::ifstream in(root / "bin/res/german.ini");
        std::string all((std::istreambuf_iterator<char>(in)), {});
        const std::string line = "CONTROL=" + control.toStdString();
        // The CONTROL line is taken from the same file the copy came from, so find hits it.
        all.replace(all.find(line), line.size(), "CONTROL=Steuerung neu");
        std::ofstream(root / "bin/res/german.ini") << all;
    }
    // The same language again must read the file anew; a kept copy of the old texts would fail the
    // check below.
    m_dialog->SwitchLanguage(32789);
    EXPECT_EQ(Text(IDC_CONTROL_GROUP), "Steuerung neu");
    EXPECT_EQ(Marked(), std::vector<int>{32789});

    // A language file found only under the current folder is used.
    fs::create_directories(root / "cwd/res");
    // This file is only under the current folder, not beside the program.
    fs::copy_file(kBuild + "/res/french.ini", root / "cwd/res/french.ini");
    m_dialog->SwitchLanguage(32791);
    EXPECT_EQ(Text(IDC_CONTROL_GROUP).toStdString(), Value("french.ini", "MAIN", "CONTROL"));

    // The dialog is gone before the folder is restored and the files removed, so nothing is still
    // using them.
    m_dialog->RequestShutdown(QDialog::Accepted);
    m_dialog.reset();
    QDir::setCurrent(oldDir);
    fs::remove_all(root);
}

TEST_F(Language, RecordingModeFollowsOnlyOnceShown)
{
    Open(kBuild);
    // No clip yet: the mode field stays empty in any language.
    m_dialog->SwitchLanguage(32787);
    EXPECT_EQ(Text(IDC_MODE).trimmed(), "");
    m_dialog->SwitchLanguage(32780);

    m_dialog->OpenCurrentPath(QString::fromStdString(kSample));
    ASSERT_TRUE(WaitEvents([&] { return !Text(IDC_MODE).trimmed().isEmpty(); }));
    m_dialog->PauseCommand();
    // Lets the pause settle before the English texts are taken.
    RunEvents(100);
    const QString english = Text(IDC_MODE), standard = Text(IDC_STANDARD);

    m_dialog->SwitchLanguage(32787);
    const QString russian = Text(IDC_MODE);
    EXPECT_NE(russian, english);
    bool known = false;
    // Whatever mode the sample holds, the Russian field must equal one of the file's MODE texts
    // with a leading space.
    for (const char* key : {"NORMAL", "SENSOR", "MOTION", "WATCH", "SEN_MO", "NOR_EVE", "OUTMODE", "ATMPOS", "UNKNOWN"})
        known |= russian.toStdString() == std::string(" ").append(Value("russian.ini", "MODE", key));
    EXPECT_TRUE(known) << russian.toStdString();
    EXPECT_EQ(Text(IDC_STANDARD), standard);  // not a language text
    // No notice came up for any switch or for the clip.
    EXPECT_EQ(m_notices.Total(), 0u);
}
