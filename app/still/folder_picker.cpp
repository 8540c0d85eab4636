// CFolderPicker.
#include "app/still/folder_picker.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

QString Text(const std::string& s)
{
    return QString::fromUtf8(s.c_str());
}

}  // namespace

CFolderPicker::CFolderPicker(const std::string& title, const std::string& prompt, const std::string& startFolder,
                             const std::string& okText, const std::string& cancelText, QWidget* owner)
    : QDialog(owner)
{
    setWindowTitle(Text(title));
    resize(420, 460);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(Text(prompt), this);
    label->setWordWrap(true);
    layout->addWidget(label);

    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("14148"));
    layout->addWidget(m_edit);

    m_model = new QFileSystemModel(this);
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_model->setRootPath(QStringLiteral("/"));
    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("14145"));
    m_tree->setModel(m_model);
    for (int column = 1; column < m_model->columnCount(); ++column)
        m_tree->hideColumn(column);
    m_tree->header()->hide();
    m_tree->setSortingEnabled(true);
    m_tree->sortByColumn(0, Qt::AscendingOrder);
    layout->addWidget(m_tree, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ok = new QPushButton(Text(okText), this);
    m_ok->setObjectName(QStringLiteral("1"));
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(Text(cancelText), this);
    cancel->setObjectName(QStringLiteral("2"));
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    m_prompts.ask = [this](const std::string& question) {
        return QMessageBox::question(this, windowTitle(), Text(question), QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    m_prompts.warn = [this](const std::string& message) {
        QMessageBox::warning(this, windowTitle(), Text(message));
    };

    connect(m_ok, &QPushButton::clicked, this, &CFolderPicker::OnOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_edit, &QLineEdit::textEdited, this, &CFolderPicker::OnEdited);
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { OnSelection(); });

    const QString start = startFolder.empty() ? QDir::currentPath() : Text(startFolder);
    const QModelIndex index = m_model->index(start);
    if (index.isValid()) {
        m_tree->setCurrentIndex(index);
        m_tree->scrollTo(index);
    }
    m_edit->setText(start);
    m_ok->setEnabled(!start.isEmpty());
}

int CFolderPicker::Run()
{
    m_path.clear();
    return exec() == QDialog::Accepted ? 1 : -1;
}

void CFolderPicker::OnSelection()
{
    const QString path = m_model->filePath(m_tree->currentIndex());
    const bool usable = path.startsWith(QLatin1Char('/'));
    m_edit->setText(usable ? path : QString());
    m_ok->setEnabled(usable);
}

void CFolderPicker::OnEdited(const QString& text)
{
    m_ok->setEnabled(!text.isEmpty());
}

void CFolderPicker::OnOk()
{
    const std::string path = m_edit->text().toStdString();
    if (ValidateOrCreateFolder(path, m_prompts) == FOLDER_OK) {
        m_path = path;
        accept();
        return;
    }
    m_edit->setFocus();
}
