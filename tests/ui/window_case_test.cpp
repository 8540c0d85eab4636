// The viewing log in the window, driven with the real keys offscreen:
// bookmarks made with B and Shift+B on a clip cut in a group with its
// stream headers only in the first frame, edited, deleted and taken back,
// saved; then a new window opens the case and each bookmark shows exactly
// framemd5's frame; a clip changed since is flagged.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/case/case_store.h"
#include "app/ui/case_controller.h"
#include "app/ui/log_panel.h"
#include "tests/support/md5_hex.h"
#include "tests/support/shell.h"
#include "tests/ui/window_fixture.h"

namespace {

// framemd5's YUY2 MD5 of every frame that gives a picture, by frame number.
std::map<int64_t, std::string> FrameMd5s(const std::string& clip)
{
    std::map<int64_t, std::string> md5s;
    std::istringstream lines(Shell(std::string(QUORVEX_CLI) + " framemd5 --format yuy2 '" + clip + "' 2>/dev/null"));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream in(line);
        int64_t frame = -1;
        std::string record, size, md5;
        if (in >> frame >> record >> size >> md5)
            md5s[frame] = md5;
    }
    return md5s;
}

class WindowCase : public CWindowFixture {
protected:
    WindowCase() : CWindowFixture("case") {}

    std::unique_ptr<CCaseController> Controller(CPlayerDialog& dialog)
    {
        auto c = std::make_unique<CCaseController>(dialog);
        c->SetBookmarkAsker([this](const QString&, QString* label, QString* note) {
            *label = QString::fromStdString(m_label);
            *note = QString::fromStdString(m_note);
            return true;
        });
        c->SetPathChooser([this](const QString&, const QString& proposed, bool) {
            m_proposed = proposed.toStdString();
            return QString::fromStdString(m_casePath);
        });
        return c;
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(m_dialog.get(), Qt::Key(key), modifiers);
    }
    // n presses of ".", each waited for: the next frame with a picture.
    bool Step(int n)
    {
        for (int i = 0; i < n; ++i) {
            const auto after = m_md5s.upper_bound(Shown());
            if (after == m_md5s.end())
                return false;
            const int64_t next = after->first;
            Key(Qt::Key_Period);
            if (!WaitEvents([&] { return Shown() == next && Thread().Idle(); })) {
                ADD_FAILURE() << "step to " << next << ": on screen " << Shown() << (Thread().Idle() ? " idle" : " busy")
                              << (Thread().Playing() ? " playing" : "");
                return false;
            }
        }
        return true;
    }
    // The picture on screen once it is frame's, as MD5 of the held YUY2.
    std::string HeldMd5(CPlayerDialog& dialog, int64_t frame)
    {
        CDisplayThread& t = dialog.Core().Thread();
        if (!WaitEvents([&] { return t.ShownVideoFrame() == frame && t.Idle() && !t.Playing(); }))
            return "not shown: " + std::to_string(t.ShownVideoFrame());
        std::vector<uint8_t> held;
        int w = 0, h = 0;
        HeldFormat format = HeldFormat::Bgr24;
        if (!dialog.Core().Render().CopyHeldPicture(held, &w, &h, &format) || format != HeldFormat::Yuy2)
            return "no held picture";
        return Md5Hex(held);
    }

    std::string m_casePath, m_proposed, m_label = "person", m_note;
    std::map<int64_t, std::string> m_md5s;
};

TEST_F(WindowCase, BookmarksComeBackAsTheSameFramesInANewWindow)
{
    // Frames 0-2 are delta frames of a group cut off; the headers come once.
    const std::string clip =
        Clip("cut.exp", "--model VM3300 --size 176x144 --frames 30 --gop 8 --lead-deltas 3 --headers-once");
    m_md5s = FrameMd5s(clip);
    const auto& md5s = m_md5s;
    ASSERT_GE(md5s.size(), 20u);
    std::filesystem::create_directories(m_dir + "/cases");
    m_casePath = m_dir + "/cases/night.json";

    // The case is begun in German; its page stays German wherever it is made.
    m_dialog->SwitchLanguage(32789);
    auto cases = Controller(*m_dialog);
    OpenPaused(clip);
    m_dialog->activateWindow();

    // B on the first picture, on one two frames on, and Shift+B over I..O.
    const int64_t first = Shown();
    m_note = "enters, \"left\" side";
    Key(Qt::Key_B);
    ASSERT_TRUE(WaitEvents([&] { return cases->Case().bookmarks.size() == 1; }));
    EXPECT_EQ(std::filesystem::path(m_proposed).parent_path().string().find(m_dir + "/cut"), std::string::npos)
        << "proposed beside the clip: " << m_proposed;
    ASSERT_TRUE(Step(2));
    const int64_t second = Shown();
    m_label = "vehicle";
    m_note = "";
    Key(Qt::Key_B);
    Key(Qt::Key_I);
    ASSERT_TRUE(Step(5));
    const int64_t out = Shown();
    Key(Qt::Key_O);
    m_label = "event";
    Key(Qt::Key_B, Qt::ShiftModifier);
    ASSERT_TRUE(WaitEvents([&] { return cases->Case().bookmarks.size() == 3; }));
    EXPECT_EQ(cases->Case().bookmarks[0].frame, first);
    EXPECT_EQ(cases->Case().bookmarks[1].frame, second);
    EXPECT_EQ(cases->Case().bookmarks[2].frame, second);
    EXPECT_EQ(cases->Case().bookmarks[2].endFrame, out);

    // The panel: a thumbnail per row made on screen; a note edited; the
    // middle row deleted with the Delete key, then taken back.
    CLogPanel* panel = cases->Panel();
    ASSERT_TRUE(panel->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    QTableWidget* table = panel->Table();
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_FALSE(table->item(0, CLogPanel::FRAME)->icon().isNull());
    cases->SetNoteEditor([](const QString&, QString* edited) {
        *edited = "leaves by the gate";
        return true;
    });
    auto select = [&](int row) {
        table->selectionModel()->select(table->model()->index(row, 0),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    };
    select(1);
    QTest::mouseClick(panel->EditButton(), Qt::LeftButton);
    select(1);
    QTest::keyClick(table, Qt::Key_Delete);
    ASSERT_EQ(table->rowCount(), 2);
    QTest::mouseClick(panel->UndoButton(), Qt::LeftButton);
    ASSERT_EQ(table->rowCount(), 3);

    CASE_FILE saved;
    std::string error;
    ASSERT_TRUE(LoadCaseFile(m_casePath, &saved, &error)) << error;
    ASSERT_EQ(saved.bookmarks.size(), 3u);
    EXPECT_EQ(saved.bookmarks[0].note, "enters, \"left\" side");
    EXPECT_EQ(saved.bookmarks[1].note, "leaves by the gate");
    EXPECT_EQ(saved.bookmarks[1].label, "vehicle");
    ASSERT_EQ(saved.clips.size(), 1u);
    std::string clipSha;
    ASSERT_TRUE(FileSha256(clip, &clipSha, &error)) << error;
    EXPECT_EQ(saved.clips[0].sha256, clipSha);

    // A snapshot-free output of the window goes into the audit log: the
    // verification report, with the clip's and the report's SHA-256.
    const std::string report = m_dir + "/cases/report.html";
    m_dialog->SetSaveChooser([&](const QString&, const QString&) { return QString::fromStdString(report); });
    m_dialog->VerifyReportCommand();
    ASSERT_TRUE(WaitEvents([&] { return !cases->Case().audit.empty() && !cases->Busy(); }));
    const CASE_AUDIT_ENTRY& verify = cases->Case().audit.back();
    EXPECT_EQ(verify.action, "verify");
    EXPECT_EQ(verify.outputPath, report);
    EXPECT_EQ(verify.clipSha256, saved.clips[0].sha256);
    std::string reportSha;
    ASSERT_TRUE(FileSha256(report, &reportSha, &error));
    EXPECT_EQ(verify.outputSha256, reportSha);
    const std::vector<CASE_BOOKMARK> marks = cases->Case().bookmarks;
    cases.reset();

    // The window rebuilt; the case opened again. A double click on a row
    // and each bookmark in turn show the very frame framemd5 names.
    m_dialog->RequestShutdown(QDialog::Accepted);
    m_dialog = std::make_unique<CPlayerDialog>(Build());
    ShowStarted(*m_dialog);
    m_dialog->SwitchLanguage(32780);  // English
    cases = Controller(*m_dialog);
    ASSERT_TRUE(cases->OpenCase(QString::fromStdString(m_casePath)));
    ASSERT_TRUE(WaitEvents([&] { return !cases->Busy(); }));
    EXPECT_EQ(cases->ClipStates().at(clip), CLIP_HASH_STATE::SAME);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(cases->Panel()));
    table = cases->Panel()->Table();
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_FALSE(table->item(2, CLogPanel::FRAME)->icon().isNull());
    EXPECT_FALSE(table->item(2, CLogPanel::TIME)->text().isEmpty());
    const QRect cell = table->visualItemRect(table->item(1, CLogPanel::NOTE));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(HeldMd5(*m_dialog, marks[1].frame), md5s.at(marks[1].frame));
    for (int i : {2, 0, 1}) {
        cases->GoToBookmark(i);
        EXPECT_EQ(HeldMd5(*m_dialog, marks[size_t(i)].frame), md5s.at(marks[size_t(i)].frame)) << "bookmark " << i;
    }

    // The range bookmark exports to MP4 from the panel; a frame bookmark does not.
    table->selectRow(0);
    EXPECT_FALSE(cases->Panel()->ExportButton()->isEnabled());
    table->selectRow(2);
    ASSERT_TRUE(cases->Panel()->ExportButton()->isEnabled());
    const std::string mp4 = m_dir + "/cases/range.mp4";
    m_dialog->SetSaveChooser([&](const QString&, const QString&) { return QString::fromStdString(mp4); });
    QTest::mouseClick(cases->Panel()->ExportButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitEvents([&] { return std::filesystem::exists(mp4) && m_dialog->MarkIn() == marks[2].frame; }));
    const int64_t frames = marks[2].endFrame - marks[2].frame + 1;
    ASSERT_TRUE(WaitEvents([&] {
        return Shell("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 '" +
                     mp4 + "'") == std::to_string(frames) + "\n";
    }));

    // The viewing log exported in the case's language (the window's is
    // English now): the page holds each frame and nothing from outside, the
    // PDF renders, the CSV has a line per bookmark, each is in the audit log.
    const QString base = QString::fromStdString(m_dir + "/cases/log");
    QString failed;
    ASSERT_TRUE(cases->ExportLog(base, &failed)) << failed.toStdString();
    std::ifstream in(m_dir + "/cases/log.html", std::ios::binary);
    const std::string page((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(page.find("<h2>Lesezeichen</h2>"), std::string::npos);
    size_t images = 0;
    for (size_t at = page.find("src=\"data:image/jpeg;base64,"); at != std::string::npos;
         at = page.find("src=\"data:image/jpeg;base64,", at + 1))
        ++images;
    EXPECT_EQ(images, 3u);
    for (const char* banned : {"<script", "http:", "https:", "<link", "<iframe", "url("})
        EXPECT_EQ(page.find(banned), std::string::npos) << banned;
    // The PDF renders, and holds the page's texts.
    EXPECT_NE(Shell("pdftoppm -r 20 -png -f 1 -l 1 '" + m_dir + "/cases/log.pdf' '" + m_dir +
                    "/cases/page' && ls '" + m_dir + "/cases' | grep -c '^page.*png$'"),
              "0\n");
    EXPECT_NE(Shell("pdftotext '" + m_dir + "/cases/log.pdf' -").find("Lesezeichen"), std::string::npos);
    std::ifstream sheet(m_dir + "/cases/log.csv", std::ios::binary);
    const std::string csv((std::istreambuf_iterator<char>(sheet)), {});
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 4) << csv;
    int reports = 0;
    for (const CASE_AUDIT_ENTRY& a : cases->Case().audit)
        if (a.action == "report") {
            ++reports;
            std::string sha;
            ASSERT_TRUE(FileSha256(a.outputPath, &sha, &error)) << error;
            EXPECT_EQ(a.outputSha256, sha) << a.outputPath;
        }
    EXPECT_EQ(reports, 3);

    // The clip changed on disk: flagged on opening, never taken as it was.
    {
        std::fstream f(clip, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(-5, std::ios::end);
        f.put('\x5a');
    }
    ASSERT_TRUE(cases->OpenCase(QString::fromStdString(m_casePath)));
    ASSERT_TRUE(WaitEvents([&] { return !cases->Busy(); }));
    EXPECT_EQ(cases->ClipStates().at(clip), CLIP_HASH_STATE::CHANGED);
    EXPECT_EQ(table->item(0, CLogPanel::STATE)->foreground().color(), QColor(Qt::red));
    EXPECT_EQ(Notices("These clips no longer match"), 1);
}

// A damaged case file is refused with the reader's reason, and the file is
// left as it was.
TEST_F(WindowCase, DamagedCaseIsRefusedAndLeftAlone)
{
    const std::string path = m_dir + "/cut-short.json";
    const std::string text = "{\"format\": \"quorvex-case\", \"version\": 1, \"name\": \"x\", \"clips\": [";
    std::ofstream(path, std::ios::binary) << text;
    auto cases = Controller(*m_dialog);
    EXPECT_FALSE(cases->OpenCase(QString::fromStdString(path)));
    EXPECT_EQ(Notices("not valid JSON (damaged or cut short?)"), 1);
    EXPECT_TRUE(cases->CasePath().isEmpty());
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
}

// A case file as the first release wrote it is taken up in place: its
// clips, bookmarks and audit log kept as they were, the check of its clips
// appended, the file written back in the current version; a file of a
// newer version is refused with the reader's reason and left untouched.
TEST_F(WindowCase, OlderCaseIsTakenUpInPlaceNewerIsRefused)
{
    const std::string clip = Clip("a.exp", "--model VM3300 --size 176x144 --frames 12 --gop 6");
    std::string sha, error;
    ASSERT_TRUE(FileSha256(clip, &sha, &error)) << error;
    const std::string entry = "{\"time_utc\": \"2026-01-02T03:00:00Z\", \"login\": \"ana\", \"program_version\": "
                              "\"0.9.0\", \"action\": \"open\", \"clip\": \"a.exp\", \"clip_sha256\": \"" +
                              sha + "\", \"output\": \"\", \"output_sha256\": \"\"}";
    auto text = [&](int version) {
        return "{\n  \"format\": \"quorvex-case\",\n  \"version\": " + std::to_string(version) +
               ",\n  \"name\": \"first\",\n  \"settings\": {\"date_order\": \"mdy\", \"language\": \"\"},\n"
               "  \"clips\": [{\"path\": \"a.exp\", \"sha256\": \"" +
               sha + "\"}],\n  \"bookmarks\": [{\"id\": 4, \"clip\": \"a.exp\", \"frame\": 7, \"end_frame\": -1, "
                     "\"label\": \"event\", \"note\": \"door\", \"created_utc\": \"2026-01-02T03:01:00Z\"}],\n"
                     "  \"audit\": [" +
               entry + "]\n}\n";
    };
    auto cases = Controller(*m_dialog);

    const std::string newer = m_dir + "/newer.json";
    std::ofstream(newer, std::ios::binary) << text(kCaseFileVersion + 1);
    EXPECT_FALSE(cases->OpenCase(QString::fromStdString(newer)));
    EXPECT_EQ(Notices("is newer than this program reads"), 1);
    std::ifstream kept(newer, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), text(kCaseFileVersion + 1));

    const std::string older = m_dir + "/first.json";
    std::ofstream(older, std::ios::binary) << text(1);
    ASSERT_TRUE(cases->OpenCase(QString::fromStdString(older)));
    ASSERT_TRUE(WaitEvents([&] { return !cases->Busy(); }));
    CASE_FILE back;
    ASSERT_TRUE(LoadCaseFile(older, &back, &error)) << error;
    EXPECT_EQ(back.version, kCaseFileVersion);
    ASSERT_EQ(back.audit.size(), 2u);
    EXPECT_EQ(back.audit[0].login, "ana");
    EXPECT_EQ(back.audit[0].programVersion, "0.9.0");
    EXPECT_EQ(back.audit[1].action, "verify");
    EXPECT_EQ(back.audit[1].clipSha256, sha);
    ASSERT_EQ(back.bookmarks.size(), 1u);
    EXPECT_EQ(back.bookmarks[0].id, 4u);
    EXPECT_EQ(back.bookmarks[0].note, "door");
    EXPECT_EQ(back.clips[0].path, "a.exp");  // still relative to the case file
    EXPECT_EQ(back.settings.dateOrder, "mdy");  // the window took the case's date order
    EXPECT_EQ(m_dialog->DateFormat(), DATE_ORDER_MDY);
    EXPECT_EQ(cases->ClipStates().at("a.exp"), CLIP_HASH_STATE::SAME);
    EXPECT_FALSE(cases->Panel()->Table()->item(0, CLogPanel::FRAME)->icon().isNull());
}

}  // namespace
