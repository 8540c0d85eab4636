// CJpegExport.
#include "app/still/jpeg_export_dialog.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <cstdio>
#include <new>

#include "app/still/folder_picker.h"
#include "app/still/print_layout.h"
#include "app/still/snapshot_comment.h"
#include "app/still/snapshot_name.h"
#include "app/still/snapshot_picture.h"
#include "app/still/snapshot_save.h"

namespace {

// Dialog units to pixels, as the main window's layout converts them.
int DluX(int x)
{
    return x * 765 / 410;
}

int DluY(int y)
{
    return y * 530 / 272;
}

QRect DluRect(int x, int y, int w, int h)
{
    return QRect(DluX(x), DluY(y), DluX(w), DluY(h));
}

QString Text(const std::string& s)
{
    return QString::fromUtf8(s.c_str());
}

// A language text, or its key when the text is empty.
std::string TextOrKey(const TextLookup& lookup, const char* key)
{
    const std::string t = LookupText(lookup, "JPEGPREVIEW", key);
    return t.empty() ? key : t;
}

}  // namespace

// The preview: the prepared picture stretched over the frame, less the top
// rows a PAL picture loses when drawn.
class CStillPreview : public QFrame {
public:
    CStillPreview(const CSnapshotPicture& picture, QWidget* parent) : QFrame(parent), m_picture(picture)
    {
        setObjectName(QStringLiteral("3530"));
        setFrameStyle(QFrame::Box | QFrame::Plain);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QFrame::paintEvent(event);
        if (!m_picture.Ready())
            return;
        const int w = m_picture.PreviewWidth(), h = m_picture.PreviewHeight();
        const int crop = StillTopCrop(w, h);
        const QImage image(m_picture.Preview(), w, h, w * 3, QImage::Format_BGR888);
        QPainter painter(this);
        painter.drawImage(contentsRect(), image, QRect(0, crop, w, h - crop));
    }

private:
    const CSnapshotPicture& m_picture;
};

CJpegExport::CJpegExport(const STILL_INPUT& input, TextLookup lookup, QWidget* parent, const std::string& folder,
                         const FOLDER_PROMPTS* prompts)
    : QDialog(parent), m_lookup(std::move(lookup)), m_picture(new (std::nothrow) CSnapshotPicture)
{
    const auto T = [this](const char* key) { return Text(LookupText(m_lookup, "JPEGPREVIEW", key)); };
    setWindowTitle(T("TITLE"));
    setFixedSize(DluX(287), DluY(291));

    m_prompts.ask = [this](const std::string& question) {
        return QMessageBox::question(this, windowTitle(), Text(question), QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    m_prompts.warn = [this](const std::string& message) {
        QMessageBox::warning(this, windowTitle(), Text(message));
    };
    if (prompts) {
        m_prompts = *prompts;
        m_ownPrompts = true;
    }

    if (m_picture && m_picture->Create())
        m_picture->Prepare(input.held, input.width, input.height, input.format);
    m_preview = new CStillPreview(*m_picture, this);
    m_preview->setGeometry(DluRect(23, 18, 240, 164));

    const auto AddLabel = [this](const char* id, const QString& text, QRect r) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QString::fromLatin1(id));
        label->setGeometry(r);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);  // as static text: top line
    };
    const auto AddEdit = [this](const char* id, const QString& text, QRect r, bool enabled) {
        auto* edit = new QLineEdit(text, this);
        edit->setObjectName(QString::fromLatin1(id));
        edit->setGeometry(r);
        edit->setEnabled(enabled);
        return edit;
    };
    AddLabel("30051", T("CHANNEL"), DluRect(7, 203, 54, 16));
    AddEdit("3515", Text(input.cameraText), DluRect(68, 200, 29, 14), false);
    AddLabel("30052", T("TIME"), DluRect(100, 203, 54, 16));
    AddEdit("3516", Text(input.timeText), DluRect(159, 200, 92, 14), false);
    AddLabel("30055", T("SAVEPATH"), DluRect(7, 225, 54, 16));
    m_folderEdit = AddEdit("30026", QString(), DluRect(68, 223, 183, 15), false);
    auto* choose = new QPushButton(QStringLiteral("..."), this);
    choose->setObjectName(QStringLiteral("30028"));
    choose->setGeometry(DluRect(258, 223, 17, 16));
    AddLabel("30056", T("FILENAME"), DluRect(7, 248, 54, 16));
    m_proposed = SnapshotDefaultName(input.ipCamera, input.cameraText, input.timeText);
    m_frame = input.frame;
    m_comment = input.comment;
    m_name = AddEdit("30027", Text(m_proposed),
                     DluRect(68, 246, 183, 15), true);
    m_name->setMaxLength(32);
    m_export = new QPushButton(T("SAVE"), this);
    m_export->setObjectName(QStringLiteral("3533"));
    m_export->setGeometry(DluRect(164, 268, 50, 16));
    m_export->setDefault(true);
    m_export->setEnabled(m_picture && m_picture->Ready());
    auto* cancel = new QPushButton(T("CANCEL"), this);
    cancel->setObjectName(QStringLiteral("3531"));
    cancel->setGeometry(DluRect(230, 268, 50, 16));

    connect(choose, &QPushButton::clicked, this, &CJpegExport::OnChooseFolder);
    connect(m_export, &QPushButton::clicked, this, &CJpegExport::OnExport);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    if (folder.empty()) {
        // Made when a snapshot is saved there, not when the dialog opens.
        SetFolder(DefaultSnapshotFolderPath());
        m_defaultFolder = true;
    } else {
        SetFolder(folder);
    }
}

CJpegExport::~CJpegExport() = default;

void CJpegExport::SetFolder(const std::string& folder)
{
    m_folder = folder;
    m_folderEdit->setText(Text(folder));
}

void CJpegExport::OnChooseFolder()
{
    CFolderPicker picker(TextOrKey(m_lookup, "TITLE"), TextOrKey(m_lookup, "SAVEPATH"), m_folder,
                         TextOrKey(m_lookup, "OK"), TextOrKey(m_lookup, "CANCEL"), this);
    if (m_ownPrompts)
        picker.SetPrompts(m_prompts);
    if (picker.Run() == 1) {
        SetFolder(picker.GetPath());
        m_defaultFolder = false;
    }
}

void CJpegExport::OnExport()
{
    std::string name = m_name->text().toStdString();
    if (m_defaultFolder && !FolderExists(m_folder)) {
        bool created = false;
        SetFolder(DefaultSnapshotFolder(&created));
        if (!created) {
            m_prompts.warn(
                LookupText(m_lookup, "MESSAGE", "CANNOT_CREATE_DIR", "Cannot create the folder for the JPEG files."));
            return;
        }
    }
    SnapshotResult r = SaveSnapshot(*m_picture, m_folder, name, stdout, SnapshotOverwrite::KeepExisting, m_comment);
    if (r == SnapshotResult::Exists && name == m_proposed && m_frame >= 0) {
        // Another frame of the same second: a name of its own, no question.
        name = SnapshotNameWithFrame(m_proposed, m_frame);
        r = SaveSnapshot(*m_picture, m_folder, name, stdout, SnapshotOverwrite::KeepExisting, m_comment);
    }
    if (r == SnapshotResult::Exists) {
        const std::string question =
            "The file " + SnapshotTargetPath(m_folder, name) + " already exists. Do you want to replace it?";
        if (!m_prompts.ask(question)) {
            m_name->setFocus();  // keep the dialog open for another name
            m_name->selectAll();
            return;
        }
        r = SaveSnapshot(*m_picture, m_folder, name, stdout, SnapshotOverwrite::ReplaceExisting, m_comment);
    }
    std::fflush(stdout);
    if (r != SnapshotResult::Saved) {
        m_prompts.warn(std::string(SnapshotResultMessage(r)) + "\n" + SnapshotTargetPath(m_folder, name));
        reject();
        return;
    }
    m_savedPath = SnapshotTargetPath(m_folder, name);
    accept();
}

int RunJpegExportDialog(QWidget* parent, const STILL_INPUT& input, const TextLookup& lookup, std::string* saved)
{
    CJpegExport dialog(input, lookup, parent);
    const int result = dialog.exec();
    if (saved)
        *saved = result == QDialog::Accepted ? dialog.SavedPath() : std::string();
    return result;
}
