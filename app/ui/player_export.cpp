// CPlayerDialog: the export range's marks, File > Export clip and File >
// Verification report.
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>

#include "app/export/clip_export.h"
#include "app/export/verify_html_report.h"
#include "app/playback/thread_messages.h"
#include "app/still/pdf_writers_qt.h"
#include "app/ui/background_job.h"
#include "app/ui/gui_call_queue.h"
#include "app/ui/language_table.h"
#include "app/ui/player_dialog.h"
#include "app/ui/player_settings.h"

namespace {

QString Qs(const std::string& s) { return QString::fromStdString(s); }

// The clip's path with its extension replaced: "/a/clip.exp" -> "/a/clip" + tail.
QString BesideClip(const std::string& clip, const QString& tail)
{
    // completeBaseName drops only the last suffix, so "/a/clip.v2.exp" with tail ".mp4" gives
    // "/a/clip.v2.mp4"; the result stays in the clip's own folder.
    const QFileInfo info(Qs(clip));
    return info.dir().filePath(info.completeBaseName() + tail);
}


}  // namespace

QString CPlayerDialog::Text(const char* section, const char* key, const char* def)
{
    return Qs(GetString(section, key, def));
}

QString CPlayerDialog::MenuCaption(const char* key, const char* def)
{
    return Qs(DialogTitle(GetString("MENU", key, def)));
}

void CPlayerDialog::Notice(bool error, const QString& text)
{
    // m_noticeDepth counts the modal boxes and dialogs open over this window; it is raised before
    // exec and lowered after it returns, the same bracket the save and open dialogs use. The title
    // is always the INFO text, so only the icon tells a warning from information.
    ++m_noticeDepth;
    QMessageBox box(error ? QMessageBox::Warning : QMessageBox::Information, Text("MESSAGE", "INFO", "Information"),
                    text, QMessageBox::Ok, this);
    box.setObjectName("notice");
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
    --m_noticeDepth;
}

// True only while no background job is held in m_job, a clip is open and its mode is not
// CLIP_NONE; every mark, export and report command checks this first, so a second job cannot start
// while one runs.
bool CPlayerDialog::ExportCommandsAllowed() const
{
    // Export clips and AVI clips alike (frame numbers: the video frame index).
    return !m_job && m_core->m_bClipOpened.load() != 0 && m_core->Thread().ClipMode() != CLIP_NONE;
}

// ---- marks -----------------------------------------------------------------

void CPlayerDialog::MarkInCommand() { RunCommand([this] { Mark(true); }); }
void CPlayerDialog::MarkOutCommand() { RunCommand([this] { Mark(false); }); }

void CPlayerDialog::Mark(bool in)
{
    // Marks also need the still commands to be allowed, beyond the export check.
    if (!ExportCommandsAllowed() || !StillCommandsAllowed())
        return;
    const int64_t shown = m_core->Thread().ShownVideoFrame();
    // A negative frame means no video frame is shown yet, so nothing is marked.
    if (shown < 0)
        return;
    // Equal frames pass, which gives a one-frame range; with the out-point at 100, an in-point at
    // 120 is refused and both marks stay as they were.
    if (in && m_markOut >= 0 && shown > m_markOut) {
        Notice(true, Text("EXPORT", "INAFTEROUT", "The in-point cannot come after the out-point."));
        return;
    }
    if (!in && m_markIn >= 0 && shown < m_markIn) {
        Notice(true, Text("EXPORT", "OUTBEFOREIN", "The out-point cannot come before the in-point."));
        return;
    }
    (in ? m_markIn : m_markOut) = shown;
    ShowMarks();
}

// Sets both ends exactly as given, with none of the order checks that Mark makes; -1 on either end
// leaves it unset.
void CPlayerDialog::SetExportRange(int64_t in, int64_t out)
{
    m_markIn = in;
    m_markOut = out;
    ShowMarks();
}

void CPlayerDialog::ClearMarksCommand()
{
    // -1 on either end means unset, which ShowMarks, Mark and the export's range all rely on.
    m_markIn = m_markOut = -1;
    ShowMarks();
}

void CPlayerDialog::ShowMarks()
{
    // With neither end set the label is emptied, rather than showing two dashes.
    if (m_markIn < 0 && m_markOut < 0) {
        m_marks->clear();
        return;
    }
    const QString none = QStringLiteral("–");
    QString text = Text("EXPORT", "MARKS", "Export range: in %1, out %2")
                       .arg(m_markIn >= 0 ? QString::number(m_markIn) : none,
                            m_markOut >= 0 ? QString::number(m_markOut) : none);
    // The count is inclusive: in 10 and out 19 gives 10 frames. It is shown only when both ends
    // are set.
    if (m_markIn >= 0 && m_markOut >= 0)
        text += QStringLiteral("  (%1)").arg(Text("EXPORT", "PICTURES", "Frames: %1").arg(m_markOut - m_markIn + 1));
    m_marks->setText(text + QStringLiteral("  ·  ") + Text("EXPORT", "CLEARHINT", "Esc clears"));
}

// ---- export and report -----------------------------------------------------

QString CPlayerDialog::ChooseSavePath(const QString& caption, const QString& proposed, const QString& filter,
                                      const QStringList& extensions)
{
    QString path;
    // m_chooseSave, when set, replaces the dialog and receives only the proposed path and the
    // filter, not the caption.
    if (m_chooseSave) {
        path = m_chooseSave(proposed, filter);
    } else {
        QFileDialog dialog(this, caption, proposed, filter);
        dialog.setObjectName("saveAs");
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.selectFile(proposed);
        // The same modal bracket as in Notice, held only while the dialog runs.
        ++m_noticeDepth;
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().first();
        --m_noticeDepth;
    }
    if (path.isEmpty())
        return path;
    // The writers choose the format by the extension, in small letters.
    const auto known = std::find_if(extensions.begin(), extensions.end(),
                                    [&](const QString& e) { return path.endsWith(e, Qt::CaseInsensitive); });
    // A path ending in a listed extension in any case gets the list's spelling, so "clip.MP4"
    // becomes "clip.mp4"; any other path gets the first extension appended, so "clip" becomes
    // "clip.mp4" and "clip.avi" becomes "clip.avi.mp4".
    if (known == extensions.end())
        path += extensions.first();
    else
        path = path.left(path.size() - known->size()) + *known;
    // A relative answer is made absolute against the current folder.
    return QFileInfo(path).absoluteFilePath();
}

// The output pointers receive the clip path and caption even when the user cancels; the result is
// true only when a path was chosen.
bool CPlayerDialog::ChooseOutput(const char* menuKey, const char* menuDef, const char* tail, const QString& filter,
                                 const QStringList& extensions, std::string* clip, QString* caption, QString* path)
{
    if (!ExportCommandsAllowed())
        return false;
    *clip = m_core->ClipPath();
    *caption = MenuCaption(menuKey, menuDef);
    // Proposed in the folder saved to last, else beside the clip.
    CPlayerSettings settings;
    // For the clip "/a/clip.exp" and the tail "-report.html" the proposal is
    // "/a/clip-report.html"; with a remembered folder "/b" it becomes "/b/clip-report.html",
    // keeping the file name.
    QString proposed = BesideClip(*clip, tail);
    const QString last = settings.SaveFolder();
    // A remembered folder that no longer exists is ignored, and the clip's folder is used.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        proposed = QDir(last).filePath(QFileInfo(proposed).fileName());
    *path = ChooseSavePath(*caption, proposed, filter, extensions);
    // The folder is remembered only once a path was chosen, so a cancel keeps the previous one.
    if (!path->isEmpty())
        settings.SetSaveFolder(QFileInfo(*path).absolutePath());
    return !path->isEmpty();
}

void CPlayerDialog::StartJob(const QString& caption, const QString& label, const QString& path,
                             std::function<void(const std::atomic<bool>&, const std::function<void(double)>&)> work,
                             std::function<void()> finished)
{
    // Assigning m_job makes ExportCommandsAllowed false until the finished callback resets it. The
    // label shows the output file's name on its second line.
    m_job = std::make_unique<CBackgroundJob>(this, *m_calls, caption, label + "\n" + QFileInfo(path).fileName(),
                                             Text("JPEGPREVIEW", "CANCEL", "Cancel"), std::move(work),
                                             std::move(finished));
}

void CPlayerDialog::ExportClipCommand()
{
    RunCommand([this] {
        std::string clip;
        QString caption, path;
        if (!ChooseOutput("EXPORTCLIP", "Export clip...", ".mp4",
                          Text("EXPORT", "FILTER_VIDEO", "MP4 video") + " (*.mp4);;" +
                              Text("EXPORT", "FILTER_MKV", "Matroska video") + " (*.mkv)",
                          {".mp4", ".mkv"}, &clip, &caption, &path))
            return;

        CLIP_EXPORT_OPTIONS o;
        o.clip = clip;
        o.out = path.toStdString();
        // This test is case-sensitive, which holds because ChooseSavePath has already rewritten a
        // known extension in small letters.
        o.mkv = path.endsWith(".mkv");
        // An unset in-point (-1) starts at frame 0 and an unset out-point becomes INT64_MAX, which
        // runs to the end: in 10 with no out-point exports from 10 to the last frame.
        o.from = std::max<int64_t>(m_markIn, 0);
        o.to = m_markOut >= 0 ? m_markOut : INT64_MAX;
        // The offset is read once here and given both to the options and to FinishExport, so the
        // summary names the offset that went into the file.
        const GRID_OFFSET offset = GridOffsetHere();
        o.timeOffset = GridOffsetText(offset);
        // Both callbacks hold the result: the work fills it and the finished callback reads it
        // after this command has returned.
        auto result = std::make_shared<CLIP_EXPORT_RESULT>();
        StartJob(
            caption, Text("EXPORT", "EXPORTING", "Exporting the clip..."), path,
            [o, result](const std::atomic<bool>& cancel, const std::function<void(double)>& progress) mutable {
                // The options are copied into the work callback, which is mutable so it can point
                // its own copy at the job's cancel flag and progress callback.
                o.cancel = &cancel;
                o.progress = progress;
                ExportClip(o, result.get());
            },
            [this, result, out = o.out, offset] {
                // Resetting the job first re-enables the export commands before the summary box
                // opens.
                m_job.reset();
                FinishExport(out, *result, offset);
            });
    });
}

std::string CPlayerDialog::GridOffsetTextHere() const
{
    return GridOffsetText(GridOffsetHere());
}

GRID_OFFSET CPlayerDialog::GridOffsetHere() const
{
    // m_gridOffset pairs a clip path with its offset; without a core or a stored path the default
    // offset is returned.
    if (!m_core || m_gridOffset.first.empty())
        return {};
    const auto same = [](const std::string& a, const std::string& b) {
        // Both paths are made absolute before comparing, so a relative and an absolute spelling of
        // one file match; any other clip gets the default offset.
        return QFileInfo(Qs(a)).absoluteFilePath() == QFileInfo(Qs(b)).absoluteFilePath();
    };
    return same(m_core->ClipPath(), m_gridOffset.first) ? m_gridOffset.second : GRID_OFFSET{};
}

void CPlayerDialog::FinishExport(const std::string& path, const CLIP_EXPORT_RESULT& r, const GRID_OFFSET& offset)
{
    // A cancelled export, or one finishing after the window has shut down, shows nothing.
    if (r.cancelled || m_shutDown)
        return;
    if (!r.error.empty()) {
        Notice(true, Text("EXPORT", "FAILED", "The file could not be written:") + "\n" +
                         QDir::toNativeSeparators(Qs(path)) + "\n\n" + Qs(r.error));
        return;
    }
    // Only a successful export is audited.
    Audit("export", path);
    QStringList lines;
    lines << Text("EXPORT", "EXPORTED", "The clip was exported to:") << QDir::toNativeSeparators(Qs(path));
    lines << QString();
    lines << Text("EXPORT", "RANGE", "Frames %1 to %2; frames in the file: %3")
                 .arg(r.firstFrame)
                 .arg(r.lastFrame)
                 .arg(r.pictures);
    // Any video mode other than these two strings is reported as carried-over H.264.
    if (r.videoMode == "encode h264")
        lines << Text("EXPORT", "ENCODED", "Video encoded as H.264, PSNR %1 dB").arg(r.psnr, 0, 'f', 2);
    else
        lines << Text("EXPORT", "COPIED", "Video carried over unchanged (%1)")
                     .arg(r.videoMode == "copy mjpeg" ? "Motion JPEG" : "H.264");
    if (r.audioSamples > 0)
        lines << Text("EXPORT", "SOUND", "Sound offset from the first frame: %1 ms").arg(r.audioOffsetMs);
    else
        lines << Text("EXPORT", "NOSOUND", "No sound");
    if (r.undecodable > 0)
        lines << Text("EXPORT", "UNDECODABLE", "Frames left out (cannot be shown): %1").arg(r.undecodable);
    if (r.stampRepairs > 0)
        lines << Text("EXPORT", "TIMESREPAIRED",
                      "Time stamps repaired: %1 (first at frame %2); each became the frame interval")
                     .arg(r.stampRepairs)
                     .arg(r.stampRepairFirst);
    // A zero offset is left out. A positive one gets an explicit plus, so 40 shows as "+40", while
    // -40 keeps its own minus sign.
    if (offset.value != 0)
        lines << (offset.frames ? Text("GRID", "OFFSETFRAMES", "Offset (frames): %1")
                                : Text("GRID", "OFFSETMS", "Offset (ms): %1"))
                     .arg((offset.value > 0 ? "+" : "") + QString::number(offset.value));
    Notice(false, lines.join('\n'));
}

void CPlayerDialog::VerifyReportCommand()
{
    RunCommand([this] {
        std::string clip;
        QString caption, path;
        // Of the three extensions, .html comes first, so it is the one appended when the chosen
        // name has none of them.
        if (!ChooseOutput("VERIFYREPORT", "Verification report...", "-report.html",
                          Text("EXPORT", "FILTER_HTML", "HTML page") + " (*.html *.htm);;" +
                              Text("EXPORT", "FILTER_PDF", "PDF document") + " (*.pdf)",
                          {".html", ".htm", ".pdf"}, &clip, &caption, &path))
            return;

        auto result = std::make_shared<VERIFY_REPORT_RESULT>();
        const std::string out = path.toStdString();
        // Set before the job starts, so the report writer has the Qt PDF writers when the output
        // is a PDF.
        UseLinkedPdfWriters(QtPdfWriters());  // the window has Qt: no print module
        StartJob(
            caption, Text("EXPORT", "REPORTING", "Writing the verification report..."), path,
            [clip, out, result](const std::atomic<bool>& cancel, const std::function<void(double)>& progress) {
                VERIFY_REPORT_OPTIONS o;
                o.cancel = &cancel;
                o.progress = progress;
                WriteVerifyReport(clip, out, o, result.get());
            },
            [this, result, out] {
                m_job.reset();
                const VERIFY_REPORT_RESULT& r = *result;
                if (r.cancelled || m_shutDown)
                    return;
                if (!r.written) {
                    Notice(true, Text("EXPORT", "FAILED", "The file could not be written:") + "\n" +
                                     QDir::toNativeSeparators(Qs(out)) + "\n\n" + Qs(r.error));
                    return;
                }
                Audit("verify", out);
                // Code 0 passes, 1 fails and every other value is reported as damaged; both
                // non-zero codes show the box as a warning.
                const char* verdict = r.code == 0 ? "VERDICT_PASS" : r.code == 1 ? "VERDICT_FAIL" : "VERDICT_DAMAGED";
                const char* def = r.code == 0   ? "Every checked frame passed the watermark check."
                                  : r.code == 1 ? "Some frames failed the watermark check."
                                                : "The clip is damaged or incomplete.";
                Notice(r.code != 0, Text("EXPORT", "REPORTED", "The verification report was written to:") + "\n" +
                                        QDir::toNativeSeparators(Qs(out)) + "\n\n" + Text("EXPORT", verdict, def));
            });
    });
}
