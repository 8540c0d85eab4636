// CCaseController: File > Open case..., the check of an opened case, the
// read-only audit log and File > Export viewing log...
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QSettings>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cstdio>
#include <cstring>
#include <future>

#include "app/cache/atomic_file.h"
#include "app/case/case_csv.h"
#include "app/case/case_store.h"
#include "app/info/panel_time.h"
#include "app/still/pdf_output.h"
#include "app/still/pdf_writers_qt.h"
#include "app/ui/case_controller.h"
#include "app/ui/log_panel.h"
#include "app/ui/player_dialog.h"

#ifndef QUORVEX_VERSION
#define QUORVEX_VERSION "unknown"
#endif

namespace {

QString Qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The case's language is accepted only when it is non-empty and has no slash, backslash or dot, so
// it can only name a file in the window's language folder. For example, "de" gives that folder's
// de.ini when the file exists, while "../x" or a missing file falls back to the window's own
// language file.
std::string CCaseController::CaseLanguageFile() const
{
    // Beside the window's language files; the window's own when the case's is not there.
    const QFileInfo window(Qs(m_dialog.LanguagePath()));
    const QString own = window.absolutePath() + "/" + Qs(m_case.settings.language) + QStringLiteral(".ini");
    const bool plain = !m_case.settings.language.empty() &&
                       m_case.settings.language.find_first_of("/\\.") == std::string::npos;
    return plain && QFileInfo(own).isFile() ? own.toStdString() : m_dialog.LanguagePath();
}

void CCaseController::OpenCaseCommand()
{
    // The folder of the last opened case, stored by OpenCase, is proposed; it is empty when none
    // was saved yet.
    const QString folder = QSettings(QStringLiteral("Quorvex"), QStringLiteral("quorvex"))
                               .value(QStringLiteral("case/folder"))
                               .toString();
    const QString path = ChoosePath(Title("OPENCASE", "Open c&ase..."),
                                    folder, false);
    if (!path.isEmpty())
        OpenCase(path);
}

bool CCaseController::OpenCase(const QString& path)
{
    CASE_FILE c;
    std::string error;
    const QString full = QFileInfo(path).absoluteFilePath();
    // When the load fails, the open case, its path and its states stay as they were.
    if (!LoadCaseFile(full.toStdString(), &c, &error)) {
        Notice(true, Text("CANNOTOPEN", "The case could not be opened:") + "\n" + Qs(error));
        return false;
    }
    // The entries still pending belong to the case being left, so they are written before m_case
    // is replaced. The previous scan is waited for and then dropped, so its result never reaches
    // the new case.
    FlushAudit(true);  // the open case's own entries first
    if (m_check.valid())
        m_check.wait();
    m_case = std::move(c);
    if (m_applyOffsets)
        m_applyOffsets(m_case.settings.cameraOffsets);
    m_casePath = full;
    // States, details and undo steps refer to the old case's clips and bookmarks, so all of them
    // start empty for the new one.
    m_states.clear();
    m_details.clear();
    m_undo.clear();
    m_saveError.clear();
    QSettings(QStringLiteral("Quorvex"), QStringLiteral("quorvex"))
        .setValue(QStringLiteral("case/folder"), QFileInfo(full).absolutePath());
    // Times read as they did for whoever made the case.
    if (auto* order = m_dialog.findChild<QComboBox*>(QString::number(IDC_DATE_ORDER)))
        order->setCurrentIndex(m_case.settings.dateOrder == "mdy" ? DATE_ORDER_MDY : DATE_ORDER_DMY);
    // The clips re-hashed and the frames decoded again, aside.
    m_check = std::async(std::launch::async, ScanCase, m_case, m_casePath.toStdString(), CaseLanguageFile());
    // Refresh shows the new bookmarks at once; their thumbnails and clip states arrive later, when
    // the scan finishes.
    SetPanelVisible(true);
    Refresh();
    return true;
}

void CCaseController::TakeCheck()
{
    // get() consumes the future, so Busy stops counting it. Each checked clip adds one "verify"
    // entry, whether it matches or not.
    const CASE_SCAN scan = m_check.get();
    QStringList bad;
    for (const CASE_CLIP_CHECK& k : scan.checks) {
        m_states[k.path] = k.state;
        // The check of the evidence is part of its record.
        CASE_AUDIT_ENTRY a = MakeAuditEntry("verify", QUORVEX_VERSION);
        a.clipPath = k.path;
        a.clipSha256 = k.sha256;
        m_case.audit.push_back(a);
        if (k.state != CLIP_HASH_STATE::SAME)
            bad << QDir::toNativeSeparators(Qs(k.path)) + "  (" +
                       StateText(k.state, [this](const char* key, const char* def) {
                           return Qs(m_dialog.GetString("CASELOG", key, def));
                       }) +
                       ")";
    }
    // Frames are matched to bookmarks by position, up to the shorter of the two lists. A bookmark
    // id that already has details keeps them.
    for (size_t i = 0; i < scan.frames.size() && i < m_case.bookmarks.size(); ++i)
        if (!m_details.count(m_case.bookmarks[i].id))
            m_details[m_case.bookmarks[i].id] = FrameDetails(scan.frames[i]);
    // Saving records the new verify entries in the case file.
    Save();
    if (!bad.isEmpty())
        Notice(true, Text("CHANGEDCLIPS", "These clips no longer match the SHA-256 the case holds:") + "\n\n" +
                         bad.join('\n'));
}

void CCaseController::ShowAuditLog()
{
    // The view is parented to the player window and deletes itself on close, so each call opens a
    // separate snapshot of the log.
    auto* view = new QDialog(&m_dialog);
    view->setObjectName(QStringLiteral("auditLog"));
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->setWindowTitle(Text("AUDITVIEW", "Audit log"));
    auto* layout = new QVBoxLayout(view);
    auto* table = new QTableWidget(int(m_case.audit.size()), 8, view);
    table->setObjectName(QStringLiteral("auditTable"));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    auto T = [this](const char* k, const char* d) { return Qs(m_dialog.GetString("CASELOG", k, d)); };
    table->setHorizontalHeaderLabels({T("TIMEUTC", "Time (UTC)"), T("LOGIN", "Login"), T("VERSION", "Version"),
                                      T("ACTION", "Action"), T("CLIP", "Clip"), T("CLIPSHA", "Clip SHA-256"),
                                      T("OUTPUT", "Output"), T("OUTPUTSHA", "Output SHA-256")});
    for (int r = 0; r < int(m_case.audit.size()); ++r) {
        const CASE_AUDIT_ENTRY& a = m_case.audit[size_t(r)];
        // The order of these cells must match the header labels above, and the count of 8 is used
        // both here and in the table's constructor.
        const std::string cells[] = {a.timeUtc,  a.login,      a.programVersion, a.action,
                                     a.clipPath, a.clipSha256, a.outputPath,     a.outputSha256};
        for (int c = 0; c < 8; ++c)
            table->setItem(r, c, new QTableWidgetItem(Qs(cells[c])));
    }
    table->resizeColumnsToContents();
    layout->addWidget(table);
    view->resize(900, 400);
    view->show();
}

void CCaseController::ExportLogCommand()
{
    // Exporting needs a saved case that holds at least one bookmark.
    if (m_casePath.isEmpty() || m_case.bookmarks.empty()) {
        Notice(true, Text("NOBOOKMARKS", "The case holds no bookmarks yet: B bookmarks the frame on screen."));
        return;
    }
    const QFileInfo info(m_casePath);
    QString path = ChoosePath(Title("EXPORTLOG", "Export viewing &log..."),
                              info.absolutePath() + "/" + info.completeBaseName() + QStringLiteral(".pdf"), true);
    if (path.isEmpty())
        return;
    // Each listed extension is checked in turn, so the three outputs share one base. For example,
    // "log.PDF" becomes "log", giving log.pdf, log.html and log.csv, while "a.csv.pdf" loses both
    // endings.
    for (const char* ext : {".pdf", ".html", ".htm", ".csv", ".json"})
        if (path.endsWith(QLatin1String(ext), Qt::CaseInsensitive))
            path.chop(int(std::strlen(ext)));
    QString error;
    if (ExportLog(path, &error))
        Notice(false, Text("EXPORTED", "The viewing log was written to:") + "\n" +
                          QDir::toNativeSeparators(path + ".pdf\n" + path + ".html\n" + path + ".csv"));
    else
        Notice(true, Text("EXPORTFAILED", "The viewing log could not be written:") + "\n" + error);
}

bool CCaseController::ExportLog(const QString& base, QString* error)
{
    // Entries are flushed and the case saved first, so the copy handed to the worker holds the
    // latest audit.
    FlushAudit(true);
    Save();
    // The page in the case's language, the frames as decoded (no display
    // adjustment ever reaches them).
    const std::string language = CaseLanguageFile();
    std::string html, csv;
    {
        // The worker reads these local copies by reference; they live until get() below. This way
        // m_case can change while events are processed without affecting the export.
        const CASE_FILE c = m_case;
        const std::string casePath = m_casePath.toStdString();
        auto job = std::async(std::launch::async, [&] {
            const CASE_SCAN scan = ScanCase(c, casePath, language);
            html = CaseHtml(c, scan.frames, scan.checks, FileLookup(language));
            csv = BookmarksCsv(c);
        });
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The loop polls every 20 ms and handles only non-input events, so the window repaints but
        // no command starts in the middle of the export.
        while (job.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QApplication::restoreOverrideCursor();
        // get() rethrows any exception thrown by the worker.
        job.get();
    }
    const std::string b = QFileInfo(base).absoluteFilePath().toStdString();
    std::string why;
    const std::string pdf = b + ".pdf", page = b + ".html", sheet = b + ".csv";
    // The PDF is written under a temporary name and renamed only after it succeeds, so a failed
    // write never leaves a partial file under the final name; the temporary file is removed when
    // either step fails.
    const std::string temp = pdf + ".partial";
    UseLinkedPdfWriters(QtPdfWriters());  // the window has Qt: no print module
    if (!WriteHtmlReportPdf(html, temp, &why) || std::rename(temp.c_str(), pdf.c_str()) != 0) {
        std::remove(temp.c_str());
        *error = QDir::toNativeSeparators(Qs(pdf)) + (why.empty() ? QString() : "\n" + Qs(why));
        return false;
    }
    // These two are written only after the PDF succeeds, so if they fail, the PDF already written
    // stays in place.
    if (!WriteFileAtomically(page, html, &why) || !WriteFileAtomically(sheet, csv, &why)) {
        *error = Qs(why);
        return false;
    }
    // Each output file gets its own "report" entry with no clip. The wait makes sure their hashes
    // are recorded before the method returns.
    for (const std::string& out : {pdf, page, sheet})
        Audit("report", std::string(), out);
    FlushAudit(true);
    return true;
}
