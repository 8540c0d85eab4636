// Every text of the window and its dialogs fits its control in all sixteen
// languages, with the window's font (DejaVu Sans) at 9 pt and at 10 pt as
// desktops set it: the window's fixed fields (every recording mode in the
// mode field), the snapshot dialog, its folder picker and the go-to-time
// dialog, titles included. Also: Qt's own texts follow the language.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTimer>

#include "app/ui/language_table.h"
#include "app/ui/player_dialog.h"
#include "tests/ui/text_fit.h"
#include "tests/ui/ui_test_support.h"

namespace {

const std::string kBuild = QUORVEX_BUILD_DIR;
const char* const kModeKeys[] = {"NORMAL", "SENSOR", "MOTION", "WATCH", "SEN_MO",
                                 "NOR_EVE", "OUTMODE", "ATMPOS", "UNKNOWN"};

// Calls f with the first modal dialog other than besides once it is shown.
template <typename F>
void OnModal(QWidget* besides, F f)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, besides, f] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w == besides || !w->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        f(w);
    });
    timer->start();
}

class TextWidths : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite()
    {
        const QString font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        if (QFile::exists(font))
            QFontDatabase::addApplicationFont(font);
    }
    void TearDown() override { QApplication::setFont(QFont()); }

    void Fail(const std::string& where, const std::vector<std::string>& cut)
    {
        for (const std::string& c : cut)
            ADD_FAILURE() << GetParam() << " pt, " << where << ": " << c << " does not fit";
    }
};

TEST_P(TextWidths, EveryLanguageFitsAtThisSize)
{
    QFont font("DejaVu Sans");
    font.setPointSize(GetParam());
    ASSERT_EQ(QFontInfo(font).family(), "DejaVu Sans") << "the DejaVu fonts are not installed";
    QApplication::setFont(font);

    CNoticeAnswerer notices;
    CPlayerDialog dialog(kBuild);
    ShowStarted(dialog);
    dialog.OpenCurrentPath(QString::fromStdString(kBuild + "/sample/sample.exp"));
    CDisplayThread& thread = dialog.Core().Thread();
    ASSERT_TRUE(WaitEvents([&] { return thread.ShownVideoFrame() >= 0; }, 8000));
    dialog.PauseCommand();
    ASSERT_TRUE(WaitEvents([&] { return thread.Idle() && !thread.Playing(); }));
    auto* mode = dialog.findChild<QLabel*>(QString::number(IDC_MODE));
    ASSERT_NE(mode, nullptr);

    for (const LANGUAGE_ENTRY& l : kLanguages) {
        const std::string name = QString(l.file).section('.', 0, 0).toStdString();
        dialog.SwitchLanguage(l.id);
        RunEvents(20);
        Fail(name + " window", Overflows(&dialog));
        EXPECT_TRUE(TitleFits(&dialog)) << name << ": " << dialog.windowTitle().toStdString();
        // The mode field holds one mode at a time: each in turn.
        const QString shown = mode->text();
        for (const char* key : kModeKeys) {
            mode->setText(QString::fromStdString(dialog.GetString("MODE", key, "")));
            EXPECT_TRUE(LabelFits(mode)) << GetParam() << " pt, " << name << ": mode \""
                                         << mode->text().toStdString() << "\" does not fit "
                                         << mode->contentsRect().width() << " px";
        }
        mode->setText(shown);

        // The snapshot dialog, and from it the folder picker.
        bool jpegSeen = false, pickerSeen = false;
        OnModal(nullptr, [&](QWidget* jpeg) {
            jpegSeen = true;
            Fail(name + " snapshot dialog", Overflows(jpeg));
            EXPECT_TRUE(TitleFits(jpeg)) << name << ": " << jpeg->windowTitle().toStdString();
            OnModal(jpeg, [&](QWidget* picker) {
                pickerSeen = true;
                Fail(name + " folder picker", Overflows(picker));
                EXPECT_TRUE(TitleFits(picker)) << name << ": " << picker->windowTitle().toStdString();
                picker->close();
            });
            if (auto* choose = jpeg->findChild<QPushButton*>("30028"))
                choose->click();
            jpeg->close();
        });
        dialog.JpegSavingCommand();
        EXPECT_TRUE(jpegSeen && pickerSeen) << name;

        bool gotoSeen = false;
        OnModal(nullptr, [&](QWidget* w) {
            if (auto* entry = qobject_cast<QInputDialog*>(w)) {
                gotoSeen = true;
                Fail(name + " go-to-time dialog", Overflows(entry));
                EXPECT_TRUE(TitleFits(entry)) << GetParam() << " pt, " << name << ": title \""
                                              << entry->windowTitle().toStdString() << "\" cut at "
                                              << entry->width() << " px";
                EXPECT_FALSE(entry->windowTitle().contains('&') || entry->windowTitle().contains("()"));
                entry->close();
            }
        });
        dialog.Action(ID_GO_TO_TIME)->trigger();
        EXPECT_TRUE(gotoSeen) << name;
    }
    EXPECT_EQ(notices.Total(), 0u);
    dialog.RequestShutdown(QDialog::Accepted);
}

INSTANTIATE_TEST_SUITE_P(lang, TextWidths, ::testing::Values(9, 10),
                         [](const ::testing::TestParamInfo<int>& p) { return std::to_string(p.param) + "pt"; });

// Qt's own dialogs and buttons speak the window's language, and English again after.
TEST(QtTexts, FollowTheLanguage)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFile::exists(folder + "/qtbase_de.qm"))
        GTEST_SKIP() << "Qt's translations are not installed in " << folder.toStdString();
    CPlayerDialog dialog(kBuild);
    ShowStarted(dialog);
    const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(); };
    dialog.SwitchLanguage(32789);  // German
    EXPECT_EQ(cancel(), "Abbrechen");
    dialog.SwitchLanguage(32784);  // Brazilian Portuguese
    EXPECT_EQ(cancel(), "Cancelar");
    dialog.SwitchLanguage(32780);
    EXPECT_EQ(cancel(), "Cancel");
    dialog.RequestShutdown(QDialog::Accepted);
}

}  // namespace
