/*
 * Loads Qt's translation from the first folder that has a usable one and keeps it installed for
 * the object's lifetime.
 */
#include "toolkit/app/QtTranslation.h"

#include "toolkit/db/ModuleDir.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace toolkit {

QString QtTranslation::fileName()
{
    return QStringLiteral("qtbase_zh_TW.qm");
}

QStringList QtTranslation::folders()
{
    QStringList out;
    // An unknown module folder is skipped: appending to it would search /translations at the root.
    if (const QString own = moduleDir(); !own.isEmpty())
        out << own + QStringLiteral("/translations");
#if !defined(Q_OS_WIN)
    // Where the system's Qt keeps its translations (Debian: qt6-translations-l10n).
    out << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#endif
    return out;
}

QtTranslation::QtTranslation() : m_translator(std::make_unique<QTranslator>())
{
    if (!QCoreApplication::instance())
        return;
    for (const QString& folder : folders()) {
        if (m_translator->load(fileName(), folder)) {
            m_installed = QCoreApplication::installTranslator(m_translator.get());
            break;
        }
    }
}

QtTranslation::~QtTranslation()
{
    // The application may have gone first. The translator itself is freed after this body, once it
    // is no longer installed.
    if (m_installed && QCoreApplication::instance())
        QCoreApplication::removeTranslator(m_translator.get());
}

} // namespace toolkit
