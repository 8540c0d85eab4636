// File > Export clip and File > Verification report in the window: the
// menu's state and captions, the I/O range marks, the files written (checked
// with ffprobe and against the headless tool), and cancelling or closing
// the window mid-way leaving nothing behind.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <fstream>
#include <sstream>

#include "app/ui/background_job.h"
#include "app/ui/picture_slider.h"
#include "app/ui/player_dialog.h"
#include "tests/support/cli_run.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/ui_test_support.h"

namespace {

const std::string kBuild = QUORVEX_BUILD_DIR;
// The sample is also what the headless tool decodes in CliPictureMd5.
const std::string kSample = kBuild + "/sample/sample.exp";  // 250 pictures, H.264, key frame every 25

// The whole file as bytes; an empty string if it cannot be opened.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// ffprobe decodes the first video stream and prints only its frame count; empty output, as for a
// missing file, gives -1.
int64_t ProbeFrames(const std::string& path)
{
    const std::string out = Shell("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                  "stream=nb_read_frames -of csv=p=0 '" + path + "'");
    return out.empty() ? -1 : std::stoll(out);
}

// MD5 of the file's first picture as ffmpeg decodes it, planar 4:2:0.
std::string FirstPictureMd5(const std::string& path)
{
    const std::string out =
        Shell("ffmpeg -v error -i '" + path + "' -frames:v 1 -f rawvideo -pix_fmt yuv420p - | md5sum");
    // md5sum prints 32 hex digits and then the input's name; only the digits are kept.
    return out.substr(0, 32);
}

// The same picture as the headless tool numbers and decodes it.
std::string CliPictureMd5(int64_t picture)
{
    const std::string n = std::to_string(picture);
    // Asks the tool for one picture only, numbered n in its own count.
    const CliRun r = RunCli("framemd5 '" + kSample + "' --format planar --from " + n + " --to " + n);
    std::istringstream in(r.out);
    std::string index, record, size, md5;
    in >> index >> record >> size >> md5;
    // The first line's fields are index, record, size and hash; a wrong or missing index gives
    // "missing", so two empty hashes can never match.
    return index == n ? md5 : "missing";
}

class WindowExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dialog = std::make_unique<CPlayerDialog>(kBuild);
        // Stands in for the save dialog: records the proposed name and filter and answers
        // m_answer, so each test sets m_answer before it exports.
        m_dialog->SetSaveChooser([this](const QString& proposed, const QString& filter) {
            m_proposed = proposed.toStdString();
            m_filter = filter.toStdString();
            return QString::fromStdString(m_answer);
        });
        ShowStarted(*m_dialog);
    }
    void TearDown() override
    {
        // Shut down before the dialog is destroyed.
        m_dialog->RequestShutdown(QDialog::Accepted);
        m_dialog.reset();
    }
    // Opens the sample clip and pauses once every picture is known.
    void OpenSample()
    {
        m_dialog->OpenCurrentPath(QString::fromStdString(kSample));
        // A slider position past 2 shows play has started.
        ASSERT_TRUE(WaitEvents([&] { return m_dialog->Slider()->GetPos() >= 2; }));
        m_dialog->PauseCommand();
        // Waits for all 250 pictures to be counted, so exports and marks see the whole clip.
        ASSERT_TRUE(WaitEvents([&] { return Thread().VideoFrameCount() == 250 && Thread().ShownVideoFrame() >= 0; }));
        RunEvents(50);
    }
    CDisplayThread& Thread() { return m_dialog->Core().Thread(); }
    void ShowPicture(int64_t picture)
    {
        m_dialog->Core().ExactSeek(int(picture));
        ASSERT_TRUE(WaitEvents([&] { return Thread().ShownVideoFrame() == picture; })) << picture;
    }
    // Up to 30 seconds, as a whole-clip export may take that long.
    bool JobEnds() { return WaitEvents([&] { return m_dialog->Job() == nullptr; }, 30000); }
    QString Marks() { return m_dialog->findChild<QLabel*>(QString::number(IDC_MARKS))->text(); }
    bool MenuEnabled(int id)
    {
        // The File menu is the menu bar's first entry; its items' enabled state is set on
        // aboutToShow, which is emitted by hand.
        QMenu* file = m_dialog->findChild<QMenuBar*>()->actions().first()->menu();
        emit file->aboutToShow();
        return m_dialog->Action(id)->isEnabled();
    }
    // The last message shown, "" when none.
    std::string LastNotice() const { return m_notices.Total() ? m_notices.Last() : ""; }

    TempDir m_dir;
    std::string m_answer, m_proposed, m_filter;
    // Answers the message boxes and keeps their texts.
    CNoticeAnswerer m_notices;
    std::unique_ptr<CPlayerDialog> m_dialog;
};

}  // namespace

TEST_F(WindowExport, MenuItemsFollowTheClipKindAndTheLanguage)
{
    // With no clip open, both commands are off.
    EXPECT_FALSE(MenuEnabled(ID_EXPORT_CLIP));
    EXPECT_FALSE(MenuEnabled(ID_VERIFY_REPORT));
    EXPECT_EQ(m_dialog->Action(ID_EXPORT_CLIP)->text(), "&Export clip...");
    EXPECT_EQ(m_dialog->Action(ID_VERIFY_REPORT)->text(), "&Verification report...");
    m_dialog->SwitchLanguage(32789);  // German
    EXPECT_EQ(m_dialog->Action(ID_EXPORT_CLIP)->text(), "Clip &exportieren...");
    EXPECT_EQ(m_dialog->Action(ID_VERIFY_REPORT)->text(), "&Prüfbericht...");
    m_dialog->SwitchLanguage(32781);  // Japanese
    EXPECT_EQ(m_dialog->Action(ID_EXPORT_CLIP)->text(), "クリップを書き出す(&E)...");
    // Back to the captions the window started with.
    m_dialog->SwitchLanguage(32780);
    EXPECT_EQ(m_dialog->Action(ID_EXPORT_CLIP)->text(), "&Export clip...");

    OpenSample();
    EXPECT_TRUE(MenuEnabled(ID_EXPORT_CLIP));
    EXPECT_TRUE(MenuEnabled(ID_VERIFY_REPORT));

    // The recorders' AVI form exports as export clips do.
    const std::string avi = m_dir / "clip.avi";
    int status = -1;
    // The exit status must be 0 for the AVI clip to exist.
    Shell(std::string(QV_CLIPWRITER) + " '" + avi + "' --avi 3 --frames 10 >/dev/null 2>&1", &status);
    ASSERT_EQ(status, 0);
    m_dialog->OpenCurrentPath(QString::fromStdString(avi));
    // Both the AVI mode and the opened flag, so the menu is read for the new clip and not the old
    // one.
    ASSERT_TRUE(WaitEvents([&] { return Thread().ClipMode() == CLIP_AVI && m_dialog->Core().m_bClipOpened.load(); }));
    EXPECT_TRUE(MenuEnabled(ID_EXPORT_CLIP));
    EXPECT_TRUE(MenuEnabled(ID_VERIFY_REPORT));
    m_answer = m_dir / "avi.mp4";
    m_dialog->ExportClipCommand();
    ASSERT_NE(m_dialog->Job(), nullptr);
    ASSERT_TRUE(JobEnds());
    // The proposal is the clip's own name in its own folder with .mp4.
    EXPECT_EQ(m_proposed, m_dir / "clip.mp4");
    EXPECT_EQ(ProbeFrames(m_answer), 10);
    // Opening the sample and the AVI gave no message; the export's closing message is the first.
    ASSERT_TRUE(WaitEvents([&] { return m_notices.Total() == 1; }));
    // Ten frames, numbered 0 to 9, the whole clip.
    EXPECT_NE(LastNotice().find("Frames 0 to 9; frames in the file: 10"), std::string::npos) << LastNotice();

    // A clip whose clock leaps at frame 5 (one byte of its stamp): every
    // picture is written and the closing message says what was repaired.
    const std::string leap = m_dir / "leap.exp";
    Shell(std::string(QV_CLIPWRITER) + " '" + leap +
              "' --model QM2070 --size 352x288 --frames 10 --no-audio --stamp-jump 6:0x02030d40 >/dev/null 2>&1",
          &status);
    ASSERT_EQ(status, 0);
    m_dialog->OpenCurrentPath(QString::fromStdString(leap));
    ASSERT_TRUE(
        WaitEvents([&] { return Thread().ClipMode() == CLIP_EXPORT && m_dialog->Core().m_bClipOpened.load(); }));
    m_answer = m_dir / "leap.mp4";
    m_dialog->ExportClipCommand();
    ASSERT_NE(m_dialog->Job(), nullptr);
    ASSERT_TRUE(JobEnds());
    EXPECT_EQ(ProbeFrames(m_answer), 10);
    // The second message of the test, the export's closing one.
    ASSERT_TRUE(WaitEvents([&] { return m_notices.Total() == 2; }));
    EXPECT_NE(LastNotice().find("Time stamps repaired: 2 (first at frame 5); each became the frame interval"),
              std::string::npos)
        << LastNotice();
}

TEST_F(WindowExport, WholeClipAndMarkedRangeMatchTheNavigationsPictures)
{
    OpenSample();
    m_answer = m_dir / "whole.mp4";
    m_dialog->ExportClipCommand();
    ASSERT_NE(m_dialog->Job(), nullptr);
    ASSERT_TRUE(JobEnds());
    // Beside the sample, with .mp4 in place of .exp.
    EXPECT_EQ(m_proposed, kBuild + "/sample/sample.mp4");
    EXPECT_NE(m_filter.find("*.mp4"), std::string::npos);
    EXPECT_EQ(ProbeFrames(m_answer), 250);
    ASSERT_TRUE(WaitEvents([&] { return m_notices.Total() == 1; }));
    EXPECT_NE(LastNotice().find(m_answer), std::string::npos) << LastNotice();
    EXPECT_NE(LastNotice().find("Frames 0 to 249; frames in the file: 250"), std::string::npos) << LastNotice();
    EXPECT_NE(LastNotice().find("carried over unchanged (H.264)"), std::string::npos) << LastNotice();
    EXPECT_NE(LastNotice().find("first frame: 0 ms"), std::string::npos) << LastNotice();

    // In at 30 (inside a group of pictures), out at 60, by the keys while paused.
    ShowPicture(30);
    QTest::keyClick(m_dialog.get(), Qt::Key_I);
    ShowPicture(60);
    // Sent to the slider, so the mark keys work there as well as on the window.
    QTest::keyClick(m_dialog->Slider(), Qt::Key_O);
    EXPECT_EQ(m_dialog->MarkIn(), 30);
    EXPECT_EQ(m_dialog->MarkOut(), 60);
    // Both marks count: 60 - 30 + 1 = 31 frames.
    EXPECT_TRUE(Marks().startsWith("Export range: in 30, out 60  (Frames: 31)")) << Marks().toStdString();
    m_answer = m_dir / "range.mp4";
    m_dialog->ExportClipCommand();
    ASSERT_TRUE(JobEnds());
    EXPECT_EQ(ProbeFrames(m_answer), 31);
    // The file starts on the picture the window showed at the in-point, as
    // the headless tool numbers pictures.
    EXPECT_EQ(FirstPictureMd5(m_answer), CliPictureMd5(30));
    ASSERT_TRUE(WaitEvents([&] { return m_notices.Total() == 2; }));
    EXPECT_NE(LastNotice().find("Frames 30 to 60; frames in the file: 31"), std::string::npos) << LastNotice();
}

TEST_F(WindowExport, MarksAreRefusedOutOfOrderAndClearedByEscapeAndANewClip)
{
    OpenSample();
    EXPECT_EQ(Marks(), "");
    ShowPicture(60);
    QTest::keyClick(m_dialog.get(), Qt::Key_I);
    // The out-point at 40 falls before the in-point at 60, so it is refused.
    ShowPicture(40);
    QTest::keyClick(m_dialog.get(), Qt::Key_O);
    ASSERT_TRUE(WaitEvents([&] { return m_notices.Total() == 1; }));
    EXPECT_EQ(LastNotice(), "The out-point cannot come before the in-point.");
    EXPECT_EQ(m_dialog->MarkIn(), 60);
    EXPECT_EQ(m_dialog->MarkOut(), -1);
    EXPECT_TRUE(Marks().startsWith("Export range: in 60, out –")) << Marks().toStdString();

    // The marks line follows the language.
    m_dialog->SwitchLanguage(32789);
    EXPECT_TRUE(Marks().startsWith("Exportbereich: Anfang 60, Ende –")) << Marks().toStdString();
    m_dialog->SwitchLanguage(32780);

    // Escape clears the marks and does not close the window.
    QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
    EXPECT_EQ(m_dialog->MarkIn(), -1);
    EXPECT_EQ(Marks(), "");
    EXPECT_TRUE(m_dialog->isVisible());

    // With no in-point, O marks the picture still shown, 40.
    QTest::keyClick(m_dialog.get(), Qt::Key_O);
    EXPECT_EQ(m_dialog->MarkOut(), 40);
    // Opening a clip, even the same one, clears the marks.
    m_dialog->OpenCurrentPath(QString::fromStdString(kSample));
    EXPECT_EQ(m_dialog->MarkOut(), -1);
    EXPECT_EQ(Marks(), "");
}

TEST_F(WindowExport, CancelAndClosingTheWindowLeaveNoFile)
{
    OpenSample();
    m_answer = m_dir / "cancelled.mp4";
    m_dialog->ExportClipCommand();
    ASSERT_NE(m_dialog->Job(), nullptr);
    QProgressDialog* progress = m_dialog->Job()->Dialog();
    EXPECT_TRUE(progress->isVisible());
    // The progress dialog's one push button, its cancel.
    progress->findChild<QPushButton*>()->click();
    ASSERT_TRUE(JobEnds());
    RunEvents(50);
    // Names lists m_dir; empty means the part-written file was removed.
    EXPECT_EQ(m_dir.Names(), std::vector<std::string>{});
    // A cancel ends with no message.
    EXPECT_EQ(m_notices.Total(), 0u);

    m_answer = m_dir / "cancelled.html";
    m_dialog->VerifyReportCommand();
    ASSERT_NE(m_dialog->Job(), nullptr);
    // Escape on the progress dialog cancels too.
    QTest::keyClick(m_dialog->Job()->Dialog(), Qt::Key_Escape);
    ASSERT_TRUE(JobEnds());
    EXPECT_EQ(m_dir.Names(), std::vector<std::string>{});

    // Closing the window mid-way asks, then stops the work and waits for it.
    m_answer = m_dir / "closed.mp4";
    m_dialog->ExportClipCommand();
    ASSERT_NE(m_dialog->Job(), nullptr);
    m_dialog->close();
    ASSERT_TRUE(WaitEvents([&] { return !m_dialog->isVisible(); }));
    // By the time the window is hidden, the job has ended and been released.
    EXPECT_EQ(m_dialog->Job(), nullptr);
    EXPECT_EQ(m_dir.Names(), std::vector<std::string>{});
    // The one message is the close question, answered by m_notices.
    EXPECT_EQ(m_notices.Total(), 1u);
    EXPECT_EQ(LastNotice(), m_dialog->GetString("MESSAGE", "CLOSEJOB", ""));
}

TEST_F(WindowExport, CloseBoxDuringAnExportReachesTheWindowAndAsks)
{
    OpenSample();
    m_answer = m_dir / "kept.mp4";
    m_dialog->ExportClipCommand();
    ASSERT_NE(m_dialog->Job(), nullptr);
    // The progress dialog does not block the window: its close box gets through.
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
    // "Cancel": the window stays and the export goes on to its end.
    const std::string question = m_dialog->GetString("MESSAGE", "CLOSEJOB", "");
    ASSERT_FALSE(question.empty());
    // m_notices is told to skip the question, so the timer below answers it with Cancel.
    m_notices.Skip(question);
    bool asked = false;
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box->text().toStdString() == question) {
            asked = true;
            box->button(QMessageBox::Cancel)->click();
        }
    });
    answer.start();
    // Read before the close: a job already done asks nothing, so asked may rightly stay false.
    const bool busy = m_dialog->Job() && !m_dialog->Job()->Done();
    // The question runs modally inside close, and the timer answers it from there.
    m_dialog->close();
    answer.stop();
    m_notices.Skip("");
    EXPECT_TRUE(asked || !busy);
    EXPECT_TRUE(m_dialog->isVisible());
    ASSERT_TRUE(JobEnds());
    // Only the export's own file, finished.
    EXPECT_EQ(m_dir.Names(), std::vector<std::string>{"kept.mp4"});
}

TEST_F(WindowExport, ReportEqualsTheHeadlessToolsAndPdfWorks)
{
    OpenSample();
    m_answer = m_dir / "window.html";
    m_dialog->VerifyReportCommand();
    ASSERT_TRUE(JobEnds());
    // Beside the sample, named after it with -report.html.
    EXPECT_EQ(m_proposed, kBuild + "/sample/sample-report.html");
    ASSERT_TRUE(WaitEvents([&] { return m_notices.Total() == 1; }));
    EXPECT_NE(LastNotice().find("Every checked frame passed the watermark check."), std::string::npos) << LastNotice();

    const CliRun cli = RunCli("verify '" + kSample + "' --report '" + (m_dir / "cli.html") + "'");
    ASSERT_EQ(cli.code, 0) << cli.err;
    // Equal but for the time of the check.
    const QRegularExpression checked("Checked at</th><td>[^<]*</td>");
    QString window = QString::fromStdString(ReadFile(m_dir / "window.html"));
    QString tool = QString::fromStdString(ReadFile(m_dir / "cli.html"));
    // Present in the window's report, so the cut really removes something.
    ASSERT_TRUE(window.contains(checked));
    window.replace(checked, "");
    tool.replace(checked, "");
    // The report is not trivially short, so two empty files cannot pass as equal.
    EXPECT_GT(window.size(), 1000);
    EXPECT_TRUE(window == tool);

    // A name ending in .pdf gives the same page as a PDF, written on the worker thread.
    m_answer = m_dir / "window.pdf";
    m_dialog->VerifyReportCommand();
    ASSERT_TRUE(JobEnds());
    // A PDF starts with the marker %PDF-.
    EXPECT_EQ(ReadFile(m_answer).substr(0, 5), "%PDF-");
    // The PDF is the only new file; nothing left over from the work.
    EXPECT_EQ(m_dir.Names(), (std::vector<std::string>{"cli.html", "window.html", "window.pdf"}));
}
