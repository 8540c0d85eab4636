// Qt's own texts (file and print dialogs, message-box buttons) in the
// window's language, from the system's Qt translations where installed.
#pragma once

class QWidget;

// Replaces the Qt translation in use by the one of a Lang command id; none
// for English or when the system has none for that language.
void UseQtTranslations(int languageId);

// Room a window manager takes in a title bar beside the title (icon, buttons).
inline constexpr int kTitleBarExtras = 112;

// Widens dialog, if need be, so that its title is not cut in the title bar.
void MakeRoomForTitle(QWidget* dialog);
