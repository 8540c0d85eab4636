// Under a real X server (Xvfb): the window in each of the sixteen languages,
// paused on the sample clip, with the snapshot dialog. Every label, group box
// title and button text must fit its control at the window's fixed geometry.
// The screenshots (lang_<name>.png, jpeg_<name>.png) stay in the build tree.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "app/ui/language_table.h"
#include "app/ui/picture_slider.h"
#include "app/ui/player_dialog.h"
#include "tests/ui/text_fit.h"
#include "tests/ui/ui_test_support.h"

namespace {

const std::string kBuild = QUORVEX_BUILD_DIR;

}  // namespace

TEST(Screen, EveryLanguageFitsTheWindow)
{
    CNoticeAnswerer notices;
    const QString out = QString::fromStdString(kBuild + "/tests/ui/screenshots");
    QDir().mkpath(out);
    CPlayerDialog dialog(kBuild);
    ShowStarted(dialog);
    dialog.OpenCurrentPath(QString::fromStdString(kBuild + "/sample/sample.exp"));
    ASSERT_TRUE(WaitEvents([&] { return dialog.Slider()->GetPos() >= 5; }));
    dialog.PauseCommand();
    RunEvents(200);
    // A marked export range, so that the marks line is checked too.
    CDisplayThread& thread = dialog.Core().Thread();
    ASSERT_TRUE(WaitEvents([&] { return thread.VideoFrameCount() == 250 && thread.ShownVideoFrame() >= 0; }));
    for (const auto& [picture, key] : {std::pair{120, Qt::Key_I}, std::pair{249, Qt::Key_O}}) {
        dialog.Core().ExactSeek(picture);
        ASSERT_TRUE(WaitEvents([&, picture = picture] { return thread.ShownVideoFrame() == picture; }));
        QTest::keyClick(&dialog, key);
    }
    ASSERT_EQ(dialog.MarkOut(), 249);

    // Sheets of four languages side by side: the menu bar and the controls.
    std::vector<QImage> sheets;
    int index = 0;
    for (const LANGUAGE_ENTRY& l : kLanguages) {
        const QString name = QString(l.file).section('.', 0, 0);
        dialog.SwitchLanguage(l.id);
        RunEvents(60);
        EXPECT_NE(dialog.LanguagePath().find(l.file), std::string::npos) << l.file;
        for (const std::string& o : Overflows(&dialog))
            ADD_FAILURE() << name.toStdString() << ": " << o << " does not fit";
        const QImage shot = dialog.screen()->grabWindow(dialog.winId()).toImage();
        shot.save(out + "/lang_" + name + ".png");
        if (index % 4 == 0) {
            sheets.emplace_back(shot.width() * 2, 4 * 140, QImage::Format_RGB32);
            sheets.back().fill(Qt::white);
        }
        {
            QPainter p(&sheets.back());
            const QPoint at((index % 2) * shot.width(), (index % 4) / 2 * 280);
            p.drawImage(at, shot, QRect(0, 0, shot.width(), 24));
            p.drawImage(at + QPoint(0, 24), shot, QRect(0, shot.height() - 250, shot.width(), 250));
        }
        ++index;

        // The snapshot dialog in the same language.
        bool shown = false;
        QTimer::singleShot(150, [&] {
            if (QWidget* jpeg = QApplication::activeModalWidget()) {
                shown = true;
                for (const std::string& o : Overflows(jpeg))
                    ADD_FAILURE() << name.toStdString() << ": snapshot dialog " << o << " does not fit";
                jpeg->grab().save(out + "/jpeg_" + name + ".png");
                jpeg->close();
            }
        });
        dialog.JpegSavingCommand();
        EXPECT_TRUE(shown) << l.file;

        if (l.id == 32789) {  // the "go to time" entry, once
            QString label;
            QTimer::singleShot(150, [&] {
                if (auto* entry = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
                    label = entry->findChild<QLabel*>()->text();
                    entry->grab().save(out + "/goto_" + name + ".png");
                    entry->close();
                }
            });
            dialog.Action(ID_GO_TO_TIME)->trigger();
            EXPECT_TRUE(label.startsWith("dd/mm/yyyy hh:mm:ss")) << label.toStdString();  // the order chosen
        }
    }
    for (size_t i = 0; i < sheets.size(); ++i)
        sheets[i].save(out + QString("/lang_sheet%1.png").arg(i + 1));
    EXPECT_EQ(notices.Total(), 0u);
    dialog.RequestShutdown(QDialog::Accepted);
}
