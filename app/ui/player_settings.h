// CPlayerSettings: the choices the window keeps from one start to the next
// (QSettings, organisation "Quorvex", application "quorvex").
#pragma once

#include <QString>
#include <QStringList>

class CPlayerSettings {
public:
    static constexpr int kMaxRecent = 8;

    // The Lang command id chosen last; 0 before the first choice.
    int Language() const;
    void SetLanguage(int id);
    // The Lang command id of the desktop's language, English's when it is
    // none of the program's.
    static int DesktopLanguage();
    int DateOrder() const;
    void SetDateOrder(int order);
    bool Verify() const;
    void SetVerify(bool on);
    // Folders of the last Open and the last save dialog ("" for none).
    QString OpenFolder() const;
    void SetOpenFolder(const QString& folder);
    QString SaveFolder() const;
    void SetSaveFolder(const QString& folder);
    // The sound's volume in percent (100 before the first choice) and mute.
    int Volume() const;
    void SetVolume(int percent);
    bool Muted() const;
    void SetMuted(bool on);
    // The View menu's proportions: 0 fill the pane, 1 true proportions
    // (the default), 2 square pixels.
    int ViewMode() const;
    void SetViewMode(int mode);
    // Clips opened, the newest first, at most kMaxRecent.
    QStringList Recent() const;
    void AddRecent(const QString& path);
};
