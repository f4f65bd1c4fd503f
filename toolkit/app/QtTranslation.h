#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QTranslator;

namespace toolkit {

// Qt's own texts (the file and print dialogs, the message boxes' buttons, Qt's reasons for a file
// that cannot be written) in the dialogs' language, Traditional Chinese, for as long as this
// lives: Qt's translation qtbase_zh_TW.qm is installed in front of the translators the program
// has and taken out again, so that those stay as they were. Without the file nothing changes.
class QtTranslation {
public:
    QtTranslation();
    ~QtTranslation();
    QtTranslation(const QtTranslation&) = delete;
    QtTranslation& operator=(const QtTranslation&) = delete;

    bool isInstalled() const { return m_installed; }

    // The file's name, and the folders it is looked for in, in order: translations/ beside this
    // library (as the Windows folder carries it), then, except on Windows, Qt's own translations.
    static QString fileName();
    static QStringList folders();

private:
    std::unique_ptr<QTranslator> m_translator;
    bool m_installed = false;
};

} // namespace toolkit
