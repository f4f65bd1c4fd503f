// Which platform ShowDlg starts Qt on, before Qt starts: the first that Qt would try whose plugin is
// there and loads and whose display answers; the invisible ones only when named alone.
#include <QTest>

#include "library/Display.h"

#include <QDir>
#include <QLibraryInfo>

namespace {

// Platform plugin folder of the Qt this test runs with. It is a list because choosePlatform takes
// several folders; with one entry, the expected messages below can quote first() alone.
const QStringList kQtPlugins{QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms")};

// Sets an environment variable for one test, as the host's environment would have it.
class ScopedEnv {
public:
    // Members are initialised in the order they are declared, so the old state is read before the
    // body changes the variable. Only the pointer to the name is kept: the text must outlive the
    // object.
    ScopedEnv(const char* name, const QByteArray& value) : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        // A null array means "unset", which differs from an empty one: QByteArray() removes the
        // variable, QByteArray("") sets it to nothing.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // Guards in one scope are undone last first, so two on the same name still end with the value
    // from before both.
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    // A copy would put the old value back a second time, possibly over a newer one.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    // Tells a variable that was set to nothing from one that was not set, so that the destructor
    // restores exactly that.
    bool m_had;
    QByteArray m_old;
};

} // namespace

// Each data row goes into the environment through ScopedEnv, and choosePlatform is then asked for
// its answer. An empty answer means that no platform is fit; QCOMPARE takes null and empty arrays
// as equal.
class TestPlatform : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void choosesAsQtWouldAmongVisiblePlatforms_data()
    {
        // A null setting leaves the variable unset, as in the "nothing set" rows.
        QTest::addColumn<QByteArray>("setting");
        QTest::addColumn<QByteArray>("chosen");
        QTest::newRow("offscreen alone, as tests ask") << QByteArray("offscreen") << QByteArray("offscreen");
        QTest::newRow("minimal alone") << QByteArray("minimal") << QByteArray("minimal");
        // What follows the colon is for the plugin: it must come back unchanged with the name.
        QTest::newRow("options kept") << QByteArray("offscreen:fontengine=freetype") << QByteArray("offscreen:fontengine=freetype");
        QTest::newRow("two invisible ones") << QByteArray("offscreen;minimal") << QByteArray();
        QTest::newRow("a platform nobody has") << QByteArray("bogus") << QByteArray();
        // Only offscreen could start here, yet it is not named alone, so it does not count.
        QTest::newRow("nobody's, then an invisible one") << QByteArray("bogus;offscreen") << QByteArray();
#if defined(Q_OS_WIN)
        // Named by VANTREL_QPA_PLATFORM: QT_QPA_PLATFORM is for the host's own Qt.
        QTest::newRow("nothing set") << QByteArray() << QByteArray("windows");
        QTest::newRow("windows") << QByteArray("windows") << QByteArray("windows");
        QTest::newRow("windows with options") << QByteArray("windows:darkmode=0") << QByteArray("windows:darkmode=0");
        QTest::newRow("nobody's, then windows") << QByteArray("bogus;windows") << QByteArray("windows");
        QTest::newRow("invisible, then windows") << QByteArray("offscreen;windows") << QByteArray("windows");
#else
        // The test unsets DISPLAY, so xcb has no display that could answer.
        QTest::newRow("x, with no X") << QByteArray("xcb") << QByteArray();
        QTest::newRow("x or else offscreen, with no X") << QByteArray("xcb;offscreen") << QByteArray();
        QTest::newRow("nothing set, no display") << QByteArray() << QByteArray();
#endif
    }

    void choosesAsQtWouldAmongVisiblePlatforms()
    {
        QFETCH(QByteArray, setting);
        QFETCH(QByteArray, chosen);
        // The guards live until the comparison is done. Clearing the display variables as well
        // keeps the result the same on a desktop and on a build machine.
        const ScopedEnv platform(platformVariable(), setting);
        const ScopedEnv x("DISPLAY", QByteArray());
        const ScopedEnv wayland("WAYLAND_DISPLAY", QByteArray());
        const ScopedEnv session("XDG_SESSION_TYPE", QByteArray());
        QCOMPARE(choosePlatform(kQtPlugins), chosen);
    }

#if defined(Q_OS_WIN)
    // What the host's Qt is told does not switch the dialog's own Qt off (nor onto a platform
    // the folder does not ship).
    void theHostsQtPlatformIsNotOurs_data()
    {
        QTest::addColumn<QByteArray>("hostsPlatform");
        QTest::newRow("offscreen") << QByteArray("offscreen");
        QTest::newRow("direct2d") << QByteArray("direct2d");
        QTest::newRow("xcb") << QByteArray("xcb");
        QTest::newRow("windows with options") << QByteArray("windows:darkmode=2");
    }

    void theHostsQtPlatformIsNotOurs()
    {
        QFETCH(QByteArray, hostsPlatform);
        // With the dialog's own variable unset, only the host's is left to influence the choice;
        // "windows" in each row shows that it does not.
        const ScopedEnv ours(platformVariable(), QByteArray());
        const ScopedEnv hosts("QT_QPA_PLATFORM", hostsPlatform);
        QCOMPARE(choosePlatform(kQtPlugins), QByteArray("windows"));
    }
#endif

    // What is wrong is said, for the host's debug output.
    void whyNoPlatform_data()
    {
        QTest::addColumn<QByteArray>("setting");
        QTest::addColumn<QStringList>("dirs");
        QTest::addColumn<QString>("why");
        QTest::newRow("no plugin") << QByteArray("offscreen") << QStringList{QStringLiteral("/nonexistent/platforms")}
                                   << QStringLiteral("no platform plugin for \"offscreen\" in %1").arg(QDir::toNativeSeparators(QStringLiteral("/nonexistent/platforms")));
        QTest::newRow("a platform nobody has") << QByteArray("bogus") << kQtPlugins
                                               << QStringLiteral("no platform plugin for \"bogus\" in %1").arg(QDir::toNativeSeparators(kQtPlugins.first()));
        // One reason for each platform tried, in the order of the setting, joined by "; ".
        QTest::newRow("two invisible ones") << QByteArray("offscreen;minimal") << kQtPlugins
                                            << QStringLiteral("\"offscreen\" has no display that anybody sees; \"minimal\" has no display that anybody sees");
    }

    void whyNoPlatform()
    {
        QFETCH(QByteArray, setting);
        QFETCH(QStringList, dirs);
        QFETCH(QString, why);
        const ScopedEnv platform(platformVariable(), setting);
        QString said;
        QCOMPARE(choosePlatform(dirs, &said), QByteArray());
        QCOMPARE(said, why);
    }

    void noPluginFolderNoPlatform()
    {
        // The setting is one that succeeds with Qt's own folder, so an empty answer here comes
        // from the folders alone: first none at all, then one that does not exist.
        const ScopedEnv platform(platformVariable(), "offscreen");
        QCOMPARE(choosePlatform({}), QByteArray());
        QCOMPARE(choosePlatform({QStringLiteral("/nonexistent/platforms")}), QByteArray());
    }
};

// Makes a QCoreApplication only, so no platform plugin is started before choosePlatform is asked.
QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
