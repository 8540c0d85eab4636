// CAboutDialog: the program's name, version and the FFmpeg notice, with
// texts from the language file.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

// The program's version.
inline constexpr const char* kQuorvexVersion = "2.1.0.0044";

class CAboutDialog : public QDialog {
    Q_OBJECT
public:
    using TextLookup = std::function<std::string(const std::string& section, const std::string& key,
                                                 const std::string& def)>;
    CAboutDialog(QWidget* parent, const TextLookup& text);
};
