// CPlayerSettings, and the window's side of its remembered choices.
#include "app/ui/player_settings.h"

#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QSettings>

#include "app/ui/language_table.h"
#include "app/ui/player_dialog.h"

namespace {

// Each call opens a new store under the same names, so every accessor reads and writes one shared
// set of keys; no store object is kept between calls.
QSettings Store() { return QSettings(QStringLiteral("Quorvex"), QStringLiteral("quorvex")); }

bool IsLanguage(int id)
{
    // A linear search of kLanguages for the id.
    for (const LANGUAGE_ENTRY& l : kLanguages)
        if (l.id == id)
            return true;
    return false;
}

}  // namespace

int CPlayerSettings::Language() const
{
    const int id = Store().value("language", 0).toInt();
    // A stored id that is not in the table reads as 0, which RestoreChoices treats as no choice
    // made and replaces with the desktop's language.
    return IsLanguage(id) ? id : 0;
}

void CPlayerSettings::SetLanguage(int id)
{
    // An unknown id is not stored, so the previous choice remains.
    if (IsLanguage(id))
        Store().setValue("language", id);
}

int CPlayerSettings::DesktopLanguage()
{
    static const std::pair<QLocale::Language, int> kDesktop[] = {
        {QLocale::English, 32780},    {QLocale::Japanese, 32781}, {QLocale::Korean, 32782},
        {QLocale::Chinese, 32783},    {QLocale::Portuguese, 32784}, {QLocale::Spanish, 32785},
        {QLocale::Turkish, 32786},    {QLocale::Russian, 32787},  {QLocale::Italian, 32788},
        {QLocale::German, 32789},     {QLocale::Polish, 32790},   {QLocale::French, 32791},
        {QLocale::Dutch, 32793},      {QLocale::Swedish, 32794},  {QLocale::Czech, 32795},
        {QLocale::Danish, 32796},
    };
    // Only the locale's language is matched, not its country; a language missing from the table
    // falls back to the same id as the English entry.
    const QLocale::Language desktop = QLocale().language();
    for (const auto& [language, id] : kDesktop)
        if (language == desktop)
            return id;
    return 32780;
}

// Any stored value other than 1, a missing one included, reads as 0.
int CPlayerSettings::DateOrder() const { return Store().value("dateOrder", 0).toInt() == 1 ? 1 : 0; }
void CPlayerSettings::SetDateOrder(int order) { Store().setValue("dateOrder", order == 1 ? 1 : 0); }
bool CPlayerSettings::Verify() const { return Store().value("verify", false).toBool(); }
void CPlayerSettings::SetVerify(bool on) { Store().setValue("verify", on); }
QString CPlayerSettings::OpenFolder() const { return Store().value("openFolder").toString(); }
void CPlayerSettings::SetOpenFolder(const QString& folder) { Store().setValue("openFolder", folder); }
QString CPlayerSettings::SaveFolder() const { return Store().value("saveFolder").toString(); }
void CPlayerSettings::SetSaveFolder(const QString& folder) { Store().setValue("saveFolder", folder); }

int CPlayerSettings::Volume() const
{
    bool ok = false;
    const int v = Store().value("volume", 100).toInt(&ok);
    // A non-numeric value reads as 100, and a number is clamped: 150 reads as 100 and -5 as 0.
    return ok ? std::clamp(v, 0, 100) : 100;
}
void CPlayerSettings::SetVolume(int percent) { Store().setValue("volume", std::clamp(percent, 0, 100)); }
bool CPlayerSettings::Muted() const { return Store().value("muted", false).toBool(); }
void CPlayerSettings::SetMuted(bool on) { Store().setValue("muted", on); }
int CPlayerSettings::ViewMode() const
{
    const int mode = Store().value("viewMode", 1).toInt();
    // A mode outside 0 to 2 reads as 1, the default.
    return mode >= 0 && mode <= 2 ? mode : 1;
}
void CPlayerSettings::SetViewMode(int mode) { Store().setValue("viewMode", mode >= 0 && mode <= 2 ? mode : 1); }

QStringList CPlayerSettings::Recent() const
{
    // Whatever was stored, empty entries and later duplicates are dropped and the list is cut to
    // kMaxRecent.
    QStringList list = Store().value("recent").toStringList();
    list.removeAll(QString());
    list.removeDuplicates();
    while (list.size() > kMaxRecent)
        list.removeLast();
    return list;
}

void CPlayerSettings::AddRecent(const QString& path)
{
    if (path.isEmpty())
        return;
    QStringList list = Recent();
    // The path moves to the front: with a, b, c stored, adding b gives b, a, c. Matching is exact,
    // so two spellings of one file stay separate entries.
    list.removeAll(path);
    list.prepend(path);
    while (list.size() > kMaxRecent)
        list.removeLast();
    Store().setValue("recent", list);
}

// ---- the window ------------------------------------------------------------

void CPlayerDialog::RestoreChoices()
{
    const CPlayerSettings settings;
    // The first start takes the desktop's language.
    const int language = settings.Language();
    SwitchLanguage(language ? language : CPlayerSettings::DesktopLanguage());
    m_dateOrder->setCurrentIndex(settings.DateOrder());
    // Only a stored true changes anything here; otherwise the check box and the core keep their
    // current state.
    if (settings.Verify()) {
        m_watermark->setChecked(true);
        m_core->SetIntegrityCheck(true);
    }
    ShowRecent();
}

void CPlayerDialog::ShowRecent()
{
    m_recentMenu->clear();
    const QStringList recent = CPlayerSettings().Recent();
    int n = 0;
    for (const QString& path : recent) {
        // A long path keeps its start and the clip's name.
        QString caption = m_recentMenu->fontMetrics().elidedText(path, Qt::ElideMiddle, 520);
        // A single & would be read as a mnemonic marker, so it is doubled to show literally.
        caption.replace('&', QStringLiteral("&&"));
        // The running number gives each entry an & mnemonic, starting at 1.
        QAction* a = m_recentMenu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(caption));
        a->setData(path);
        a->setToolTip(path);
        // A clip moved or deleted since stays in the list, greyed.
        a->setEnabled(QFileInfo::exists(path));
        // Each action opens its own captured path through OpenCurrentPath.
        connect(a, &QAction::triggered, this, [this, path] { OpenCurrentPath(path); });
    }
    // An empty list disables the whole submenu.
    m_recentMenu->setEnabled(!recent.isEmpty());
}
