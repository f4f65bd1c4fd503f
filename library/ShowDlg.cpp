#include "library/ShowDlg.h"

#include "analysis/FrmVantrel.h"
#include "data/DataModPub.h"
#include "library/Display.h"

#include "toolkit/app/QtTranslation.h"
#include "toolkit/db/ModuleDir.h"

#include <QApplication>
#include <QDir>
#include <QThread>

#include <memory>
#include <vector>

#if defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace {

// Plain constant-initialised state: loading the library runs no code of its own.
bool g_running = false;

// The command line of the application object made for one call. Qt keeps a reference to argc and
// takes out the arguments it reads, so it is laid out afresh for every call and outlives the object.
class Arguments {
public:
    void add(const QByteArray& arg)
    {
        m_storage.push_back(arg);
    }
    int& argc()
    {
        m_argv.clear();
        for (QByteArray& a : m_storage)
            m_argv.push_back(a.data());
        m_argv.push_back(nullptr);
        m_argc = int(m_storage.size());
        return m_argc;
    }
    char** argv() { return m_argv.data(); }

private:
    std::vector<QByteArray> m_storage{QByteArray("Vantrel")};
    std::vector<char*> m_argv;
    int m_argc = 0;
};

#if defined(Q_OS_WIN)
// Qt's plugins only from beside the library: the host's folder and QT_PLUGIN_PATH may hold plugins of
// another Qt, and Qt 6.4 looks there first for its platform plugin while the application object is
// being made. Folders set with setLibraryPaths before then are replayed against the ones Qt knew at
// the time: those it knew and we left out are taken out again, the rest (the host's folder, added
// while the object is made) stay. So the host's folder is made known first, then left out.
void usePluginsBeside(const QString& dir)
{
    // Wide calls: the folders may have names the ANSI code page cannot spell.
    const QString saved = qEnvironmentVariable("QT_PLUGIN_PATH");
    const bool hadEnv = qEnvironmentVariableIsSet("QT_PLUGIN_PATH");
    QString known = saved;
    if (!known.isEmpty())
        known += QLatin1Char(';');
    known += QDir::toNativeSeparators(toolkit::executableDir());
    _wputenv_s(L"QT_PLUGIN_PATH", reinterpret_cast<const wchar_t*>(known.utf16()));
    (void)QCoreApplication::libraryPaths();
    _wputenv_s(L"QT_PLUGIN_PATH", hadEnv ? reinterpret_cast<const wchar_t*>(saved.utf16()) : L"");
    QCoreApplication::setLibraryPaths({dir});
}
#endif

// Objects released with deleteLater inside the dialog (the lookup dialog) go now, while what they
// point at still exists.
void flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::int32_t runDialog()
{
    // Qt's own texts in the dialog's language while it runs; a Qt host's translators stay as they were.
    const toolkit::QtTranslation translation;
    int result = QDialog::Rejected;
    std::unique_ptr<TFormVantrel> form;
    std::unique_ptr<TDataModPub> module;
    try {
        form = std::make_unique<TFormVantrel>(nullptr);
        module = std::make_unique<TDataModPub>(nullptr);
        DataModPub = module.get();
        result = form->exec();
    } catch (...) {
        result = QDialog::Rejected;
    }
    // Whatever happened: the form first, then the module (which closes the connection).
    try {
        flushDeferredDeletes();
        form.reset();
        flushDeferredDeletes();
        module.reset();
    } catch (...) {
    }
    DataModPub = nullptr;
    return result == QDialog::Accepted ? -1 : 0;
}

// A host without Qt: an application object for the call, on a platform that can show the dialog.
std::int32_t runWithOwnApplication()
{
    const QStringList pluginDirs = platformPluginDirs();
    const QByteArray platform = choosePlatform(pluginDirs);
    if (platform.isEmpty())
        return 0; // Qt would end the host, or show the dialog where nobody can see it
    Arguments args;
    args.add("-platform");
    args.add(platform);
#if defined(Q_OS_WIN)
    const QString own = toolkit::moduleDir();
    usePluginsBeside(own);
    // Also where Qt looks last; Qt reads it in the ANSI code page, which may not spell the folder
    // (the library path above already leads there).
    const QString platforms = QDir::toNativeSeparators(own + QStringLiteral("/platforms"));
    if (QString::fromLocal8Bit(platforms.toLocal8Bit()) == platforms) {
        args.add("-platformpluginpath");
        args.add(platforms.toLocal8Bit());
    }
#endif
    std::int32_t result = 0;
    std::unique_ptr<QApplication> app;
    try {
        int& argc = args.argc(); // lays argv out
        app = std::make_unique<QApplication>(argc, args.argv());
#if defined(Q_OS_WIN)
        QCoreApplication::setLibraryPaths({own});
#endif
        result = runDialog();
    } catch (...) {
        result = 0;
    }
    flushDeferredDeletes();
    app.reset();
    return result;
}

} // namespace

extern "C" std::int32_t ShowDlg(void)
{
    // A call from the host's own events while the dialog runs would replace the module.
    if (g_running)
        return 0;
    g_running = true;
    std::int32_t result = 0;
    try {
        QCoreApplication* existing = QCoreApplication::instance();
        if (existing) {
            // A Qt host: use its application object, from its user-interface thread only.
            if (qobject_cast<QApplication*>(existing) && QThread::currentThread() == existing->thread())
                result = runDialog();
        } else {
            result = runWithOwnApplication();
        }
    } catch (...) {
        result = 0;
    }
    g_running = false;
    return result;
}
