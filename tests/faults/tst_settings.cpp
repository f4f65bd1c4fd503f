// Where the definitions come from: the per-user settings file read as written (values as they are,
// keys in any case), refused with its name when it cannot be used, and relative names taken from
// the folder of the file that names them, never from the current folder: a library planted there
// is never loaded.
#include <QApplication>
#include <QTest>

#include "data/DataModPub.h"
#include "tests/analysis/FormHarness.h"
#include "tests/fixture/Fixture.h"

#include "toolkit/db/Error.h"
#include "toolkit/db/IniFile.h"
#include "toolkit/db/SqlConnection.h"
#include "toolkit/db/SqlQuery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <sys/stat.h>

using fixture::Lines;
using fixture::TestDatabase;

namespace {

// Shared by freshDir() and the marker files, so no two rows of the run meet in one folder or one
// log.
int g_serial = 0;

// A fresh folder of its own under the test's temporary folder.
QString freshDir(const QString& name)
{
    // The number goes into a parent folder, which leaves the last folder with exactly the name
    // asked for; the name is appended after arg(), so a percent sign in it would not be taken as a
    // place marker.
    const QString dir = fixture::tempRoot() + QStringLiteral("/case-%1/").arg(++g_serial) + name;
    QDir().mkpath(dir);
    return dir;
}

// The message opening the module's connection raises, or "opened" (after a statement ran).
QString openModule()
{
    // A new module for every call, so nothing read for an earlier one carries over. The query is
    // declared inside the try block and is therefore destroyed before the module whose connection
    // it uses.
    TDataModPub module;
    try {
        toolkit::SqlQuery q;
        q.setConnection(module.SQLConnection1);
        q.setSql(QStringLiteral("select count(*) from ACC_KIND"));
        q.open();
        // Connecting alone would not tell one database from another. The count of 48 belongs to
        // the sample database, so another one gives an error or "wrong rows".
        return q.field(0)->asString() == QLatin1String("48") ? QStringLiteral("opened") : QStringLiteral("wrong rows");
    } catch (const toolkit::Error& e) {
        return e.message();
    }
}

// The file the client library was loaded from, found through one of its entry points.
QString clientLibraryFile()
{
    // dlopen() finds the library by the system's own search, and dladdr() then names the file
    // holding the entry point. A failure at any step gives an empty name, which the caller's
    // isFile() check turns into a test failure.
    void* lib = ::dlopen("libfbclient.so.2", RTLD_NOW);
    void* entry = lib ? ::dlsym(lib, "fb_get_master_interface") : nullptr;
    Dl_info info{};
    return entry && ::dladdr(entry, &info) && info.dli_fname ? QFile::decodeName(info.dli_fname) : QString();
}

// Runs in another current folder, put back whatever happens.
class CurrentFolder {
public:
    // The old folder is saved in the initializer, before the body changes it. The destructor
    // restores it even when a failed check returns from the test early, so later rows do not start
    // in a planted folder.
    explicit CurrentFolder(const QString& dir) : m_old(QDir::currentPath()) { QDir::setCurrent(dir); }
    ~CurrentFolder() { QDir::setCurrent(m_old); }
    // A copy would put the folder back a second time, possibly after someone else had changed it.
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    QString m_old;
};

} // namespace

// Two databases tell right from wrong here: the real one is filled from the sample, the decoy is
// not, so following a file in the wrong place cannot end in "opened".
class TestSettings : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TestDatabase> m_decoy; // what a file in the wrong place would reach

private Q_SLOTS:
    void initTestCase()
    {
        m_db = TestDatabase::sample(QStringLiteral("settings"));
        QVERIFY(m_db);
        m_decoy = TestDatabase::create(QStringLiteral("decoy"));
        QVERIFY(m_decoy);
    }

    // Runs after failed rows as well, so definitions named by one row do not decide the next.
    void cleanup() { fixture::setDefinitionsOverride(QString(), QString()); }

    void valuesAreReadAsWritten_data()
    {
        QTest::addColumn<QString>("folder");   // where the definitions files go ("CONFIG/..." below the settings file)
        QTest::addColumn<QByteArray>("settings"); // %C, %D: the two files' paths as written in the settings
        // The two markers are replaced in valuesAreReadAsWritten(), once the files exist and their
        // paths are known.
        const QByteArray readme = "[General]\nConnection Registry File=%C\nDriver Registry File=%D\n";
        QTest::newRow("the README's example") << "plain" << readme;
        // Qt's own INI reader would split this value into a list at the comma; here it must stay
        // one path.
        QTest::newRow("a comma in the path") << "north,south" << readme;
        // On Unix a backslash is an ordinary character, so this is one folder name. A reader that
        // treats backslashes as escapes would change it and miss the folder.
        QTest::newRow("backslashes in the path") << "C:\\data\\dbx" << readme;
        QTest::newRow("quotes in the path") << "the \"main\" books's" << readme;
        // Blanks around the key and the value are dropped, while those inside "my books 2024"
        // belong to the path and must stay.
        QTest::newRow("spaces in the path and around the =") << "my books 2024"
                                                             << QByteArray("[General]\n  Connection Registry File  =  %C  \n"
                                                                           "Driver Registry File =%D\n");
        QTest::newRow("non-ASCII in the path") << "帳務資料 Ärger" << readme;
        QTest::newRow("keys and section in lower case") << "lower"
                                                         << QByteArray("[general]\nconnection registry file=%C\n"
                                                                       "DRIVER REGISTRY FILE=%D\n");
        QTest::newRow("no section line") << "nosection" << QByteArray("Connection Registry File=%C\nDriver Registry File=%D\n");
        QTest::newRow("as Qt's own settings writer spells the keys")
            << "qt" << QByteArray("[General]\nConnection%20Registry%20File=%C\nDriver%20Registry%20File=%D\n");
        QTest::newRow("a byte-order mark and CRLF") << "crlf"
                                                    << QByteArray("\xEF\xBB\xBF[General]\r\nConnection Registry File=%C\r\n"
                                                                  "Driver Registry File=%D\r\n");
        // Both spellings, with and without "./", must lead below the settings file's folder. The
        // test also puts a "defs" folder in the current folder to catch the wrong choice.
        QTest::newRow("relative to the settings file's folder")
            << "CONFIG/defs" << QByteArray("[General]\nConnection Registry File=defs/dbxconnections.ini\n"
                                           "Driver Registry File=./defs/dbxdrivers.ini\n");
    }

    // Writes good definitions into the row's folder, names them in the settings file as the row
    // spells it, and checks both the paths the connection took and that a statement runs through
    // them.
    void valuesAreReadAsWritten()
    {
        QFETCH(QString, folder);
        QFETCH(QByteArray, settings);
        const QString configDir = QFileInfo(fixture::settingsFile()).absolutePath();
        QString dir;
        if (folder.startsWith(QLatin1String("CONFIG/"))) {
            // mid(6) drops "CONFIG" and keeps the slash: "CONFIG/defs" gives the settings folder
            // followed by "/defs".
            dir = configDir + folder.mid(6);
            QDir().mkpath(dir);
        } else {
            dir = freshDir(folder);
        }
        const QString conn = fixture::writeIni(dir + QStringLiteral("/dbxconnections.ini"), QStringLiteral("Halvane"), m_db->connectionLines());
        const QString drv = fixture::writeIni(dir + QStringLiteral("/dbxdrivers.ini"), QStringLiteral("Interbase"), fixture::driverLines());
        // Written after the definitions files because their paths go into it. The relative row has
        // no markers, so its text is used unchanged.
        fixture::writeSettings(settings.replace("%C", conn.toUtf8()).replace("%D", drv.toUtf8()));
        // Files of the same names in the current folder, which must not be taken.
        const QString cwd = freshDir(QStringLiteral("current"));
        QDir().mkpath(cwd + QStringLiteral("/defs"));
        // Leads to the decoy database, so a relative name taken from the current folder shows up
        // in openModule() as well as in the path check.
        fixture::writeIni(cwd + QStringLiteral("/defs/dbxconnections.ini"), QStringLiteral("Halvane"), m_decoy->connectionLines());
        fixture::writeIni(cwd + QStringLiteral("/defs/dbxdrivers.ini"), QStringLiteral("Interbase"), fixture::driverLines());
        // Entered before the first module is made and held to the end of the test, so both the
        // path check and the real connection run in the misleading folder.
        const CurrentFolder in(cwd);
        {
            TDataModPub module;
            // Compared in cleaned form because the connection reports paths without the "./" of
            // the relative row.
            QCOMPARE(module.SQLConnection1->connectionsFile(), QDir::cleanPath(conn));
            QCOMPARE(module.SQLConnection1->driversFile(), QDir::cleanPath(drv));
        }
        QCOMPARE(openModule(), QStringLiteral("opened"));
        if (folder.startsWith(QLatin1String("CONFIG/")))
            QDir(dir).removeRecursively();
    }

    void unusableSettingsFile_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message"); // %1: the settings file as shown
        const QString unreadable = QStringLiteral("設定檔「%1」無法讀取");
        QTest::newRow("a folder") << "folder" << unreadable;
        QTest::newRow("a FIFO (never waited on)") << "fifo" << unreadable;
        // Reports a size of zero yet never ends, so a check of the size beforehand is not enough
        // to stop a reader.
        QTest::newRow("a link to /dev/zero") << "devzero" << unreadable;
        QTest::newRow("opens but cannot be read") << "procmem" << unreadable;
        // Not the same as having no settings file: the name is there, so it is reported rather
        // than passed over.
        QTest::newRow("a link to nothing") << "dangling" << unreadable;
        QTest::newRow("5 MB") << "huge" << QStringLiteral("設定檔「%1」太大，無法讀取");
    }

    // Said by the press, naming the settings file; once it is put right, the next dialog works.
    void unusableSettingsFile()
    {
        QFETCH(QString, what);
        QFETCH(QString, message);
        const QString path = fixture::settingsFile();
        QDir().mkpath(QFileInfo(path).absolutePath());
        // The result is not checked, as there may be no file yet. The name has to be free for
        // mkdir, mkfifo and link.
        QFile::remove(path);
        if (what == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(path));
        else if (what == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (what == QLatin1String("devzero"))
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        else if (what == QLatin1String("procmem"))
            QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path));
        else if (what == QLatin1String("dangling"))
            QVERIFY(QFile::link(path + QStringLiteral(".nowhere"), path));
        else if (what == QLatin1String("huge")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[General]\n");
            // resize() extends the file with zero bytes without writing them out. The limit comes
            // from IniFile itself, so the row stays 1 MB above it if it changes.
            QVERIFY(f.resize(toolkit::IniFile::MaxSize + 1024 * 1024));
        }
        const QString shown = message.arg(QDir::toNativeSeparators(path));
        harness::ErrorBoxes errors;
        {
            harness::Form form;
            harness::press(form.get(), QStringLiteral("2025"), QStringLiteral("4101"));
            // Comparing the whole list also proves that there was a single box, with no follow-up
            // error after it.
            QCOMPARE(errors.messages(), QStringList{shown});
            QVERIFY(form->isVisible());
            QCOMPARE(QApplication::overrideCursor(), nullptr);
            QCOMPARE(harness::gridAmounts(form.get()), harness::zeroMonths());
        }
        // Put right.
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
            QVERIFY(QDir().rmdir(path));
        else
            QVERIFY(QFile::remove(path));
        // Comes after the spoiled entry is removed and the first dialog is closed, so that
        // dialog's error was due to the settings file alone.
        fixture::useDatabase(*m_db);
        errors.clear();
        harness::Form again;
        harness::press(again.get(), QStringLiteral("2025"), QStringLiteral("4101"));
        QCOMPARE(errors.messages(), QStringList());
        // The sample's amounts are not spelled out here; any month other than zero shows that the
        // query reached the data.
        QVERIFY(harness::gridAmounts(again.get()) != harness::zeroMonths());
    }

    void nothingIsLoadedFromTheCurrentFolder_data()
    {
        QTest::addColumn<QString>("key");        // the driver definition's line
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("beside");     // what is beside the definitions at value: "real", "planted" or nothing
        QTest::addColumn<QString>("expected");   // "opened", or the error (%1: the definitions' folder)
        QTest::addColumn<bool>("loaded");        // the planted library beside the definitions ran
        QTest::newRow("VendorLib ./libfbclient.so.2 beside the definitions")
            << "VendorLib" << "./libfbclient.so.2" << "real" << "opened" << false;
        // The current folder does hold a library of this name, so an error naming the definitions'
        // folder proves that there is no second try elsewhere.
        QTest::newRow("VendorLib ./libfbclient.so.2, none beside the definitions")
            << "VendorLib" << "./libfbclient.so.2" << "" << "Unable to Load %1/libfbclient.so.2" << false;
        // A name with a folder in it but no leading "./" is relative too and follows the same
        // rule.
        QTest::newRow("VendorLib lib/libfbclient.so.2 beside the definitions")
            << "VendorLib" << "lib/libfbclient.so.2" << "real" << "opened" << false;
        QTest::newRow("LibraryName sqldrivers/libvantrelfb.so beside the definitions")
            << "LibraryName" << "sqldrivers/libvantrelfb.so" << "real" << "opened" << false;
        QTest::newRow("LibraryName ./sqldrivers/libvantrelfb.so, none beside the definitions")
            << "LibraryName" << "./sqldrivers/libvantrelfb.so" << "" << "Unable to Load %1/sqldrivers/libvantrelfb.so" << false;
        // The same name reaches the definitions' folder: a library there is the one named.
        QTest::newRow("VendorLib ./libplanted.so beside the definitions runs there")
            << "VendorLib" << "./libplanted.so" << "planted" << "Unable to Find Procedure fb_get_master_interface" << true;
    }

    // Plants a library in the current folder under the row's relative name, opens the module from
    // there, and reads from a log which planted copies were run.
    void nothingIsLoadedFromTheCurrentFolder()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, beside);
        QFETCH(QString, expected);
        QFETCH(bool, loaded);
        // The planted library's path comes from the environment; without it the row fails here
        // instead of passing with nothing planted.
        const QString planted = qEnvironmentVariable("VANTREL_PLANTED");
        QVERIFY(QFileInfo(planted).isFile());
        const QString marker = fixture::tempRoot() + QStringLiteral("/planted-%1.log").arg(++g_serial);
        // Set before anything is loaded, as it tells a planted library where to leave its trace.
        // The name is new for each row, so traces of an earlier row cannot count.
        qputenv("VANTREL_PLANTED_MARKER", QFile::encodeName(marker));

        const QString defs = freshDir(QStringLiteral("definitions"));
        Lines drv = fixture::driverLines(QStringLiteral("VANTRELFB"));
        // One line changes and the other driver lines keep their working values, so the result
        // depends on the name under test.
        for (auto& l : drv)
            if (l.first == key)
                l.second = value;
        fixture::writeIni(defs + QStringLiteral("/dbxconnections.ini"), QStringLiteral("Halvane"), m_db->connectionLines());
        fixture::writeIni(defs + QStringLiteral("/dbxdrivers.ini"), QStringLiteral("Interbase"), drv);
        fixture::setDefinitionsOverride(defs + QStringLiteral("/dbxconnections.ini"), defs + QStringLiteral("/dbxdrivers.ini"));
        const QString real = key == QLatin1String("VendorLib") ? clientLibraryFile()
                                                               : fixture::binaryDir() + QStringLiteral("/sqldrivers/libvantrelfb.so");
        QVERIFY(QFileInfo(real).isFile());
        // Cleaned so that "./libplanted.so" becomes a plain path below defs, the form in which the
        // log is expected to name it at the end.
        const QString there = QDir::cleanPath(defs + QLatin1Char('/') + value);
        QDir().mkpath(QFileInfo(there).absolutePath());
        if (beside == QLatin1String("real"))
            QVERIFY(QFile::link(real, there));
        else if (beside == QLatin1String("planted"))
            QVERIFY(QFile::copy(planted, there));

        // The current folder holds a planted library under the name as written.
        const QString cwd = freshDir(QStringLiteral("current"));
        const QString trap = QDir::cleanPath(cwd + QLatin1Char('/') + value);
        QDir().mkpath(QFileInfo(trap).absolutePath());
        // A copy rather than a link: the loader recognises a file it already holds by its
        // identity, so links to one planted file could pass for each other.
        QVERIFY(QFile::copy(planted, trap));

        QString result;
        {
            // The block puts the old folder back before the checks, which may return early.
            const CurrentFolder in(cwd);
            result = openModule();
        }
        // Also ahead of the checks, so a failed row does not leave the variable set for later
        // ones.
        qunsetenv("VANTREL_PLANTED_MARKER");
        QCOMPARE(result, expected.contains(QLatin1String("%1")) ? expected.arg(defs) : expected);
        // Which planted libraries ran, by the file they were loaded from.
        QFile log(marker);
        // No log file means that no planted library ran, which counts as an empty list and not as
        // an error.
        const QStringList ran = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                                              : QStringList();
        // Checked separately from the message, since a planted library could run and the module
        // still open. When one is expected, it must be the copy beside the definitions, logged
        // once, and not the one in the current folder.
        QCOMPARE(ran, loaded ? QStringList{there} : QStringList());
    }
};

FIXTURE_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
