// CAboutDialog: the program's name, version (the build's, as the headless
// tool gives it) and the licences, with texts from the language file.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class CAboutDialog : public QDialog {
    Q_OBJECT
public:
    using TextLookup = std::function<std::string(const std::string& section, const std::string& key,
                                                 const std::string& def)>;
    CAboutDialog(QWidget* parent, const TextLookup& text);
};
