// CFolderPicker: chooses, or takes a typed path for, the folder snapshots
// are saved in. A typed path is checked and, when missing, offered for
// creation before it is accepted.
#pragma once

#include <QDialog>
#include <string>

#include "app/still/folder_rules.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;
class QFileSystemModel;

class CFolderPicker : public QDialog {
    Q_OBJECT
public:
    // Texts may be empty; an empty start folder starts in the current one.
    CFolderPicker(const std::string& title, const std::string& prompt, const std::string& startFolder,
                  const std::string& okText, const std::string& cancelText, QWidget* owner = nullptr);

    // 1 when a folder was accepted, -1 otherwise.
    int Run();
    const std::string& GetPath() const { return m_path; }

    // The questions and warnings; message boxes unless replaced (tests).
    void SetPrompts(const FOLDER_PROMPTS& prompts) { m_prompts = prompts; }

    QLineEdit* PathEdit() const { return m_edit; }
    QPushButton* OkButton() const { return m_ok; }
    QTreeView* Tree() const { return m_tree; }

public slots:
    void OnOk();

private:
    void OnSelection();
    void OnEdited(const QString& text);

    std::string m_path;
    FOLDER_PROMPTS m_prompts;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_ok = nullptr;
    QTreeView* m_tree = nullptr;
    QFileSystemModel* m_model = nullptr;
};
