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
#include <string>
#include <vector>

#if defined(Q_OS_WIN)
#include "library/HostModality.h"

#include <windows.h>
#endif

namespace {

// Plain constant-initialised state: loading the library runs no code of its own.
bool g_running = false;
#if defined(Q_OS_WIN)
HostModality* g_host = nullptr; // while a call runs
#endif

// Why ShowDlg returns 0 without a window, where a site can read it: the Windows debug output.
void sayWhyNot(const QString& why)
{
#if defined(Q_OS_WIN)
    const QString text = QStringLiteral("Vantrel: the dialog cannot be shown: ") + why + QStringLiteral("; ShowDlg returns 0\n");
    OutputDebugStringW(reinterpret_cast<const wchar_t*>(text.utf16()));
#else
    Q_UNUSED(why);
#endif
}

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

// A variable of the process hidden while our Qt starts: set for the host's own Qt, it is not ours.
class HiddenVariable {
public:
    explicit HiddenVariable(const wchar_t* name) : m_name(name), m_had(_wgetenv(name) != nullptr)
    {
        if (m_had) {
            m_value = _wgetenv(name);
            _wputenv_s(name, L"");
        }
    }
    ~HiddenVariable()
    {
        if (m_had)
            _wputenv_s(m_name, m_value.c_str());
    }
    HiddenVariable(const HiddenVariable&) = delete;
    HiddenVariable& operator=(const HiddenVariable&) = delete;

private:
    const wchar_t* m_name;
    bool m_had;
    std::wstring m_value;
};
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
#if defined(Q_OS_WIN)
        // Modal over the host's own windows too, as a native dialog on its thread is.
        const auto cover = g_host->cover(form.get());
#endif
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
    QString why;
    const QByteArray platform = choosePlatform(pluginDirs, &why);
    if (platform.isEmpty()) {
        // Qt would end the host, or show the dialog where nobody can see it.
        sayWhyNot(why);
        return 0;
    }
    Arguments args;
    args.add("-platform");
    args.add(platform);
#if defined(Q_OS_WIN)
    const QString own = toolkit::moduleDir();
    usePluginsBeside(own);
    // Also where Qt looks last; Qt reads it in the ANSI code page, which may not spell the folder
    // (the library path above already leads there).
    const QString platforms = QDir::toNativeSeparators(own + QStringLiteral("/platforms"));
    const bool spelt = QString::fromLocal8Bit(platforms.toLocal8Bit()) == platforms;
    if (spelt) {
        args.add("-platformpluginpath");
        args.add(platforms.toLocal8Bit());
    }
    // Otherwise Qt would look first where the host's Qt keeps its platform plugins.
    std::unique_ptr<HiddenVariable> hostPlugins;
    if (!spelt)
        hostPlugins = std::make_unique<HiddenVariable>(L"QT_QPA_PLATFORM_PLUGIN_PATH");
#endif
    std::int32_t result = 0;
    std::unique_ptr<QApplication> app;
    try {
        int& argc = args.argc(); // lays argv out
        app = std::make_unique<QApplication>(argc, args.argv());
#if defined(Q_OS_WIN)
        hostPlugins.reset();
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
#if defined(Q_OS_WIN)
    // Outlives the application object: a quit message that arrives until the very end is the host's.
    HostModality host;
    g_host = &host;
#endif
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
#if defined(Q_OS_WIN)
    g_host = nullptr;
#endif
    g_running = false;
    return result;
}
