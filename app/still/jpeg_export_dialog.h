// CJpegExport: the "save the paused picture as JPEG" dialog. It shows the
// held picture, proposes a name from the channel and the recording time and
// a folder, and saves the JPEG on Export. When the proposed name is taken
// (another frame of the same second) the frame number is appended; any
// other existing file is replaced only after the user agrees.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "app/still/folder_rules.h"
#include "app/still/still_input.h"
#include "app/still/text_lookup.h"

class QLineEdit;
class QPushButton;
class CSnapshotPicture;
class CStillPreview;

class CJpegExport : public QDialog {
    Q_OBJECT
public:
    // folder: where to save; empty for the default folder in the home
    // folder (created when missing, the user told when it cannot be).
    // prompts: the questions and warnings; message boxes when null.
    CJpegExport(const STILL_INPUT& input, TextLookup lookup, QWidget* parent = nullptr,
                const std::string& folder = std::string(), const FOLDER_PROMPTS* prompts = nullptr);
    ~CJpegExport() override;

    const std::string& Folder() const { return m_folder; }
    void SetFolder(const std::string& folder);
    QLineEdit* NameEdit() const { return m_name; }
    QPushButton* ExportButton() const { return m_export; }
    const CSnapshotPicture& Picture() const { return *m_picture; }
    // The file the last Export wrote, "" before one.
    const std::string& SavedPath() const { return m_savedPath; }

public slots:
    void OnExport();
    void OnChooseFolder();

private:
    TextLookup m_lookup;
    std::string m_folder;
    bool m_defaultFolder = false;  // the home folder's default, made on the first save
    std::unique_ptr<CSnapshotPicture> m_picture;
    std::string m_proposed;  // the proposed name
    int64_t m_frame = -1;    // the frame, for a second snapshot of the same second
    std::string m_comment;   // the JPEG's comment
    FOLDER_PROMPTS m_prompts;
    bool m_ownPrompts = false;  // given by the caller: the folder picker uses them too
    std::string m_savedPath;
    CStillPreview* m_preview = nullptr;
    QLineEdit* m_folderEdit = nullptr;
    QLineEdit* m_name = nullptr;
    QPushButton* m_export = nullptr;
};

// The File menu's "JPEG Saving" command: runs the dialog modally.
// QDialog::Accepted when a file was saved (its path in *saved when given),
// else QDialog::Rejected.
int RunJpegExportDialog(QWidget* parent, const STILL_INPUT& input, const TextLookup& lookup,
                        std::string* saved = nullptr);
