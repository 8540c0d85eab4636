// What daily use of the window needs: the clip's name in view, clear words
// for missing, refused and cut clips, the Open dialog's filters and the
// choices remembered from one start to the next.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/ui/player_dialog.h"
#include "app/ui/player_settings.h"
#include "tests/ui/ui_test_support.h"
#include "tests/ui/window_fixture.h"

namespace {

// The build folder fixed at compile time; every CPlayerDialog in these tests is built with it.
const std::string kBuild = QUORVEX_BUILD_DIR;
const std::string kSample = kBuild + "/sample/sample.exp";

// Adds nothing to CWindowFixture but the name it is built with; m_dialog, m_dir, m_notices and
// helpers such as OpenPaused, Label, Clip, Notices and WaitEvents come from there.
class WindowDaily : public CWindowFixture {
protected:
    WindowDaily() : CWindowFixture("daily") {}
};

}  // namespace

TEST_F(WindowDaily, LongPathShowsTheClipsNameAndTheTitleNamesIt)
{
    // Two folder names of 60 characters make the path far wider than the name label, so the label
    // can fit only part of it; the checks below need the end, the file's name, kept and the drawn
    // text within the label's width.
    const std::string folder = m_dir + "/" + std::string(60, 'f') + "/" + std::string(60, 'g');
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/evidence_cam3.exp";
    std::filesystem::copy_file(kSample, path);
    OpenPaused(path);
    const QString shown = Label(IDC_FILE_NAME)->text().trimmed();
    EXPECT_TRUE(shown.endsWith("evidence_cam3.exp")) << shown.toStdString();
    // Measures the text as set, not as painted, so a label that shows the whole path and lets
    // layout clip it fails here.
    EXPECT_LE(Label(IDC_FILE_NAME)->fontMetrics().horizontalAdvance(Label(IDC_FILE_NAME)->text()),
              Label(IDC_FILE_NAME)->contentsRect().width());
    // The full path is still reachable, through the tooltip.
    EXPECT_EQ(Label(IDC_FILE_NAME)->toolTip().toStdString(), path);
    // Paused: the name, then the frame number the title showed before.
    ASSERT_TRUE(WaitEvents([&] { return m_dialog->TitleFrame() >= 0; }));
    const QString title = m_dialog->windowTitle();
    EXPECT_TRUE(title.contains(" – evidence_cam3.exp – ")) << title.toStdString();
    // TitleFrame is read again here; the clip is paused, so it is the same number the wait above
    // saw.
    EXPECT_TRUE(title.endsWith(QString(" – Frame %1").arg(m_dialog->TitleFrame()))) << title.toStdString();
}

TEST_F(WindowDaily, MissingRefusedAndCutClipsSayWhy)
{
    // The generic refusal text, taken from the language strings so the checks do not depend on its
    // wording; a missing file must never produce it.
    const std::string invalid = m_dialog->GetString("MESSAGE", "INVALIDE", "");
    const std::string missing = m_dir + "/gone/clip.exp";
    // From the command line (the program opens it by path) and from Open (Ctrl+O).
    m_dialog->OpenCurrentPath(QString::fromStdString(missing));
    // Notices counts the messages that mention the path, so the second open below must bring the
    // count to exactly 2.
    ASSERT_TRUE(WaitEvents([&] { return Notices(missing) == 1; }));
    EXPECT_NE(m_notices.Last().find("does not exist"), std::string::npos) << m_notices.Last();
    // The chooser stands in for the Open dialog and returns the missing path, so Ctrl+O reaches
    // the same open without a modal window.
    m_dialog->SetFileChooser([&] { return QString::fromStdString(missing); });
    m_dialog->activateWindow();  // a shortcut needs the active window
    (void)QTest::qWaitForWindowActive(m_dialog.get());
    QTest::keyClick(m_dialog.get(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(WaitEvents([&] { return Notices(missing) == 2; }));
    EXPECT_NE(m_notices.Last().find("does not exist"), std::string::npos) << m_notices.Last();
    EXPECT_EQ(Notices(invalid), 0);

    // Refused: the reader's reason under the refusal.
    const std::string broken = m_dir + "/broken.exp", avi = m_dir + "/broken.avi";
    // 4096 bytes of one letter, which the reader must refuse as an unknown model.
    std::ofstream(broken) << std::string(4096, 'x');
    // Begins with the RIFF and AVI LIST markers and then only zeros, so it looks like an AVI at
    // first but cannot be read.
    std::ofstream(avi) << "RIFF" << std::string("\x10\x00\x00\x00", 4) << "AVI LIST" << std::string(64, '\0');
    const struct {
        std::string path, reason;
    } refused[] = {{broken, "unknown model code"}, {avi, "cannot be read"}};
    for (const auto& r : refused) {
        // Counting from the total before the open makes the wait need a new message, not one left
        // from the last file.
        const size_t before = m_notices.Total();
        m_dialog->OpenCurrentPath(QString::fromStdString(r.path));
        ASSERT_TRUE(WaitEvents([&] { return m_notices.Total() > before; })) << r.path;
        const std::string& text = m_notices.Last();
        // rfind at position 0 is a starts-with test: the message must open with the refusal text
        // and a line break.
        EXPECT_EQ(text.rfind(invalid + "\n", 0), 0u) << text;
        // The search starts past the refusal text, so the reason must be in the part under it.
        EXPECT_NE(text.find(r.reason, invalid.size()), std::string::npos) << "[" << text << "]";
    }

    // A clip that ends inside a frame header: said once, when play gets there.
    // A second of pictures, so that the second play is seen under way.
    const std::string cut = Clip("cut.exp", "--model QM2070 --frames 25 --no-audio");
    // Seven bytes appended after the last record, so the clip ends inside a frame header.
    std::ofstream(cut, std::ios::app) << std::string(7, '\x01');
    const std::string cutText = m_dialog->GetString("MESSAGE", "CUTHEADER", "");
    // The counts below look messages up by this text, so it must exist in the language strings.
    ASSERT_FALSE(cutText.empty());
    m_dialog->OpenCurrentPath(QString::fromStdString(cut));
    // Opening starts play; the notice comes when play reaches the cut, and play stops there.
    ASSERT_TRUE(WaitEvents([&] { return m_notices.Count(cutText) == 1; }));
    ASSERT_TRUE(WaitEvents([&] { return !Thread().Playing(); }));
    QTest::keyClick(m_dialog.get(), Qt::Key_Space);  // plays again from the start to the end
    ASSERT_TRUE(WaitEvents([&] { return Thread().Playing(); }));
    ASSERT_TRUE(WaitEvents([&] { return !Thread().Playing(); }));
    // Gives a late second notice time to arrive before the count.
    RunEvents(200);
    // Still 1 after a second full play: the cut is said once per clip, not once per play.
    EXPECT_EQ(m_notices.Count(cutText), 1);
}

namespace {

// Answers the next Open dialog: keeps its filters and folder, then picks path
// ("" cancels).
struct OPEN_ANSWER {
    // The filters as the dialog listed them, in its order.
    QStringList filters;
    // The folder the dialog opened in, before any answer.
    QString folder;
};
// The Open dialog runs modally and blocks until answered, so it must be armed before the call that
// opens it. A 10 ms timer owned by owner polls for the active modal widget; at the first
// QFileDialog it stops and deletes itself, records filters and folder, then answers. Other modal
// widgets are ignored, and with no dialog it goes on polling for as long as owner lives.
void AnswerOpen(QObject* owner, const QString& path, OPEN_ANSWER* seen)
{
    auto* timer = new QTimer(owner);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, path, seen] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        seen->filters = dialog->nameFilters();
        seen->folder = dialog->directory().absolutePath();
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, as its Open button
    });
    timer->start();
}

// The patterns of a filter "Name (*.a *.b)", matched case-sensitively as
// the dialog does here.
bool FilterMatches(const QString& filter, const QString& name)
{
    // Takes the text inside the first parentheses, e.g. "Clips (*.exp *.EXP)" gives "*.exp *.EXP";
    // a filter with none gives no patterns and so false.
    const QRegularExpressionMatch m = QRegularExpression("\\(([^)]*)\\)").match(filter);
    // Each pattern must match the whole name in its own case, so "B.EXP" matches only a filter
    // that lists "*.EXP" as well as "*.exp".
    for (const QString& pattern : m.captured(1).split(' ', Qt::SkipEmptyParts))
        if (QRegularExpression::fromWildcard(pattern, Qt::CaseSensitive).match(name).hasMatch())
            return true;
    return false;
}

}  // namespace

TEST_F(WindowDaily, OpenDialogOffersBothKindsFirstAndStartsInTheLastFolder)
{
    const std::string folder = m_dir + "/cases";
    std::filesystem::create_directories(folder);
    // Its own folder, so the folder remembered later can be told apart from m_dir.
    const std::string clip = folder + "/CAM1.EXP";
    std::filesystem::copy_file(kSample, clip);
    OPEN_ANSWER seen;
    AnswerOpen(m_dialog.get(), QString::fromStdString(clip), &seen);
    m_dialog->activateWindow();
    (void)QTest::qWaitForWindowActive(m_dialog.get());
    QTest::keyClick(m_dialog.get(), Qt::Key_O, Qt::ControlModifier);
    // The label naming the clip shows the dialog's answer was taken and the clip opened.
    ASSERT_TRUE(WaitEvents([&] { return Label(IDC_FILE_NAME)->text().contains("CAM1.EXP"); }));
    // Four filters: both kinds together first, then each kind alone, then one matching any name.
    ASSERT_EQ(seen.filters.size(), 4);
    for (const char* name : {"a.exp", "B.EXP", "c.avi", "D.Avi"})
        EXPECT_TRUE(FilterMatches(seen.filters[0], name)) << name;
    EXPECT_FALSE(FilterMatches(seen.filters[0], "notes.txt"));
    EXPECT_TRUE(FilterMatches(seen.filters[1], "B.EXP") && !FilterMatches(seen.filters[1], "c.avi"));
    EXPECT_TRUE(FilterMatches(seen.filters[2], "D.Avi") && !FilterMatches(seen.filters[2], "a.exp"));
    EXPECT_TRUE(FilterMatches(seen.filters[3], "notes.txt"));

    // The next Open starts where the last one ended, also after a restart.
    AnswerOpen(m_dialog.get(), QString(), &seen);
    m_dialog->OpenCommand();
    // Waits for the modal dialog to be gone too, so the cancel has finished before the shutdown
    // below.
    ASSERT_TRUE(WaitEvents([&] { return !seen.folder.isEmpty() && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(seen.folder.toStdString(), folder);
    m_dialog->RequestShutdown(QDialog::Accepted);
    // A new dialog after the shutdown, so the folder can come only from what was stored.
    m_dialog = std::make_unique<CPlayerDialog>(kBuild);
    ShowStarted(*m_dialog);
    // Cleared so the value from the first dialog cannot satisfy the wait.
    seen.folder.clear();
    AnswerOpen(m_dialog.get(), QString(), &seen);
    m_dialog->OpenCommand();
    ASSERT_TRUE(WaitEvents([&] { return !seen.folder.isEmpty(); }));
    EXPECT_EQ(seen.folder.toStdString(), folder);
}

TEST_F(WindowDaily, ChoicesAreRememberedFromOneStartToTheNext)
{
    // The first start takes the desktop's language.
    m_dialog->RequestShutdown(QDialog::Accepted);
    m_dialog.reset();
    // Cleared once the old dialog is gone, so the new one starts with no stored language and takes
    // the locale's.
    QSettings("Quorvex", "quorvex").clear();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    m_dialog = std::make_unique<CPlayerDialog>(kBuild);
    ShowStarted(*m_dialog);
    EXPECT_NE(m_dialog->LanguagePath().find("german.ini"), std::string::npos) << m_dialog->LanguagePath();
    m_dialog->RequestShutdown(QDialog::Accepted);
    m_dialog.reset();
    // A locale the checks below expect to fall back to english.ini.
    QLocale::setDefault(QLocale(QLocale::Esperanto));
    QSettings("Quorvex", "quorvex").clear();
    m_dialog = std::make_unique<CPlayerDialog>(kBuild);
    ShowStarted(*m_dialog);
    EXPECT_NE(m_dialog->LanguagePath().find("english.ini"), std::string::npos) << m_dialog->LanguagePath();

    // Chosen: French, mm/dd, the Verify box (a click), two clips (the second
    // then deleted), and an export saved into a folder of the user's.
    m_dialog->Action(32791)->trigger();
    auto* order = m_dialog->findChild<QComboBox*>(QString::number(IDC_DATE_ORDER));
    // Index 1 is the order DateFormat must return after the restart.
    order->setCurrentIndex(1);
    auto* verify = m_dialog->findChild<QCheckBox*>(QString::number(IDC_WATERMARK));
    // Clicked near the left edge at mid-height, so the press lands on the box's indicator.
    QTest::mouseClick(verify, Qt::LeftButton, {}, QPoint(8, verify->height() / 2));
    ASSERT_TRUE(verify->isChecked());
    const std::string first = m_dir + "/first.exp", second = m_dir + "/second.exp", out = m_dir + "/out";
    std::filesystem::copy_file(kSample, first);
    std::filesystem::copy_file(kSample, second);
    std::filesystem::create_directories(out);
    OpenPaused(first);
    // Opened second, so it becomes the newest entry in the recent list.
    OpenPaused(second);
    QString proposed;
    // Records the proposed name and answers a file in out, which makes out the last folder saved
    // to.
    m_dialog->SetSaveChooser([&](const QString& p, const QString&) {
        proposed = p;
        return QString::fromStdString(out + "/report.html");
    });
    m_dialog->VerifyReportCommand();
    ASSERT_TRUE(WaitEvents([&] { return !proposed.isEmpty() && !m_dialog->Job(); }));
    // Nothing was saved before, so the proposal sits beside the open clip and starts with its
    // name.
    EXPECT_EQ(proposed.toStdString().rfind(m_dir + "/second", 0), 0u) << proposed.toStdString();
    m_dialog->RequestShutdown(QDialog::Accepted);
    m_dialog.reset();
    // Deleted while no dialog runs, so the next start finds its recent entry missing.
    std::filesystem::remove(second);

    m_dialog = std::make_unique<CPlayerDialog>(kBuild);
    ShowStarted(*m_dialog);
    EXPECT_NE(m_dialog->LanguagePath().find("french.ini"), std::string::npos) << m_dialog->LanguagePath();
    EXPECT_EQ(m_dialog->DateFormat(), 1);
    EXPECT_TRUE(m_dialog->findChild<QCheckBox*>(QString::number(IDC_WATERMARK))->isChecked());
    auto* recent = m_dialog->findChild<QMenu*>("recent");
    ASSERT_TRUE(recent);
    // The menu is filled on aboutToShow; emitting it fills the items without opening the menu.
    emit recent->aboutToShow();
    const QList<QAction*> items = recent->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->data().toString().toStdString(), second);
    EXPECT_FALSE(items[0]->isEnabled());  // deleted since
    EXPECT_EQ(items[1]->data().toString().toStdString(), first);
    EXPECT_TRUE(items[1]->isEnabled());
    items[1]->trigger();
    EXPECT_TRUE(WaitEvents([&] { return Label(IDC_FILE_NAME)->text().contains("first.exp"); }));
    // Saving proposes the folder saved to last.
    proposed.clear();
    m_dialog->SetSaveChooser([&](const QString& p, const QString&) {
        proposed = p;
        // An empty answer cancels; only the proposal matters here.
        return QString();
    });
    // The newly opened clip must be ready before export is allowed.
    ASSERT_TRUE(WaitEvents([&] { return m_dialog->ExportCommandsAllowed(); }));
    m_dialog->VerifyReportCommand();
    ASSERT_TRUE(WaitEvents([&] { return !proposed.isEmpty(); }));
    // The proposal now lies in out, the folder saved to last, under the open clip's name.
    EXPECT_EQ(proposed.toStdString().rfind(out + "/first", 0), 0u) << proposed.toStdString();

    // At most eight, the newest first.
    CPlayerSettings settings;
    // Twelve paths, four more than are kept.
    for (int i = 0; i < 12; ++i)
        settings.AddRecent(QString("/clips/%1.exp").arg(i));
    const QStringList list = settings.Recent();
    ASSERT_EQ(list.size(), CPlayerSettings::kMaxRecent);
    EXPECT_EQ(list.front(), "/clips/11.exp");
    // Newest first, so 11 down to 4 remain, eight in all, and 0 to 3 are dropped.
    EXPECT_EQ(list.back(), "/clips/4.exp");
}

TEST_F(WindowDaily, SnapshotDialogOpenedAndCancelledMakesNoFolder)
{
    // HOME points into m_dir, so a folder the snapshot save makes under the home would land where
    // it can be checked.
    const std::string home = m_dir + "/home";
    std::filesystem::create_directories(home);
    const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", home.c_str(), 1);
    OpenPaused(kSample);
    bool seen = false;
    // Rejects the first modal dialog that is not a message box, which is the snapshot chooser;
    // message boxes are left to m_notices.
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && !qobject_cast<QMessageBox*>(dialog)) {
            seen = true;
            dialog->reject();
        }
    });
    timer.start();
    // The snapshot command needs a picture ready before it can run.
    ASSERT_TRUE(WaitEvents([&] { return m_dialog->StillCommandsAllowed(); }));
    m_dialog->JpegSavingCommand();
    EXPECT_TRUE(WaitEvents([&] { return seen && !QApplication::activeModalWidget(); }));
    setenv("HOME", oldHome.c_str(), 1);
    // Opening and cancelling the chooser alone must not create the export folder.
    EXPECT_FALSE(std::filesystem::exists(home + "/QM Series Exported files"));
}
