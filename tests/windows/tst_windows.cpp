// The connection module where only Windows goes: definitions beside the program named with Windows
// paths, the per-user override in the registry, and the client library found (or not) by the system.
#include <QApplication>
#include <QTest>

#include "data/DataModPub.h"
#include "tests/fixture/Fixture.h"
#include "toolkit/db/Error.h"
#include "toolkit/db/DatabaseFile.h"
#include "toolkit/db/SqlConnection.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringEncoder>

#include <windows.h>

#include <vector>

namespace {

// The helpers below write and delete this one key. reg.exe takes the short root HKCU, while the
// library's own message spells it HKEY_CURRENT_USER, as aRegistryValueOfAnotherTypeIsNamed
// expects.
const QString kKey = QStringLiteral("HKCU\\Software\\Vantrel\\Connections");

// As a site sets it: reg.exe, Windows' own tool.
bool reg(const QStringList& args)
{
    // The checks run in this order because the exit code means something only once the process has
    // ended, and ended normally. A reg.exe that does not start or takes over a minute gives false.
    QProcess p;
    p.start(QStringLiteral("reg"), args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// QVERIFY returns from this helper only: a failed write is recorded as a failure, but the calling
// test runs on to its own checks.
void setRegistry(const QString& name, const QString& value, const QString& type = QStringLiteral("REG_SZ"))
{
    // /f replaces an existing value without asking; without it reg.exe would wait for an answer
    // nobody gives. The arguments go as a list, so value names with spaces need no quoting here.
    QVERIFY(reg({QStringLiteral("add"), kKey, QStringLiteral("/v"), name, QStringLiteral("/t"), type,
                 QStringLiteral("/d"), value, QStringLiteral("/f")}));
}

void clearRegistry()
{
    // The result is dropped on purpose: reg.exe fails when the key is not there, which is the
    // usual state before a test that wrote nothing.
    reg({QStringLiteral("delete"), kKey, QStringLiteral("/f")});
}

bool keyExists(const QString& key)
{
    // The query ends with exit code 0 only when the key exists, so this needs no parsing of its
    // output, whose wording depends on the Windows language.
    return reg({QStringLiteral("query"), key});
}

// The definitions files in a folder whose name only wide-character calls get right; driver lines
// changed as given.
struct Definitions {
    // Both paths are kept with backslashes, the form written to the registry and compared with the
    // library's answers; tests that open the files themselves convert them back.
    QString connections;
    QString drivers;
};
// A change replaces the value of a driver line with exactly that key; a key that
// fixture::driverLines does not give is ignored, not added. So {VendorLib, kernel32.dll} swaps the
// client's name and leaves the other lines alone.
Definitions writeDefinitions(const QString& dirName, const fixture::Lines& driverChanges)
{
    const QString dir = fixture::tempRoot() + QLatin1Char('/') + dirName;
    QDir().mkpath(dir);
    Definitions d;
    d.connections = QDir::toNativeSeparators(fixture::writeIni(dir + QStringLiteral("/dbxconnections.ini"), QStringLiteral("Halvane"),
                                                               fixture::connectionLines(QStringLiteral("dbhost/3050:C:\\Data\\ACC.FDB"),
                                                                                        QStringLiteral("SYSDBA"), QString())));
    fixture::Lines driver = fixture::driverLines(QStringLiteral("VANTRELFB"));
    for (const auto& change : driverChanges)
        for (auto& line : driver)
            if (line.first == change.first)
                line.second = change.second;
    d.drivers = QDir::toNativeSeparators(fixture::writeIni(dir + QStringLiteral("/dbxdrivers.ini"), QStringLiteral("Interbase"), driver));
    return d;
}

// Both values are set together, so that the open gets past the definitions files and its message
// tells about the libraries. Call it before opening.
void useDefinitions(const Definitions& d)
{
    setRegistry(QStringLiteral("Connection Registry File"), d.connections);
    setRegistry(QStringLiteral("Driver Registry File"), d.drivers);
}

// The file a loaded module of that name came from; empty when none is loaded.
QString loadedFrom(const QString& name)
{
    // GetModuleHandleW adds no reference, so there is nothing to release. Given a bare name it
    // finds a loaded module from whatever folder, which is why the tests then compare the path.
    // The cast holds because wchar_t has 16 bits on Windows and utf16() ends with a null.
    const HMODULE module = GetModuleHandleW(reinterpret_cast<const wchar_t*>(name.utf16()));
    if (!module)
        return QString();
    // The size passed on is in characters, not bytes: 4 * 260 = 1040. The call returns the length
    // without the final null, and that length bounds the conversion below.
    wchar_t path[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(module, path, DWORD(sizeof path / sizeof path[0]));
    return QDir::toNativeSeparators(QString::fromWCharArray(path, int(n)));
}

// A DLL that is no Firebird client, copied under the name given: loaded, it says "Unable to Find
// Procedure"; not found, "Unable to Load".
QString plant(const QString& dir, const QString& name)
{
    // QFile::copy does not overwrite, so a copy left by an earlier run is removed first. The path
    // comes back with backslashes to match what loadedFrom gives.
    QDir().mkpath(dir);
    const QString to = dir + QLatin1Char('/') + name;
    QFile::remove(to);
    QFile::copy(qEnvironmentVariable("VANTREL_BINARY_DIR") + QStringLiteral("/tests/standins/libwinpthread-1.dll"), to);
    return QDir::toNativeSeparators(to);
}

// Sets a variable of the process for the scope (what the host's environment would hold).
class ScopedVariable {
public:
    // The old state is read in the initialisers, before the body overwrites it. Only the pointer
    // to the name is kept, so the name must outlive the object; the tests pass string literals.
    ScopedVariable(const char* name, const QString& value) : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qEnvironmentVariable(name))
    {
        // qputenv serves readers of the C runtime's environment, but through the local 8-bit code
        // page, which may not hold a folder name such as 網站 設定. The wide call comes second so that
        // the process's environment block ends with the exact text.
        qputenv(m_name, value.toLocal8Bit());
        SetEnvironmentVariableW(reinterpret_cast<const wchar_t*>(QString::fromLatin1(m_name).utf16()),
                                reinterpret_cast<const wchar_t*>(value.utf16()));
    }
    ~ScopedVariable()
    {
        // A variable that was not set before is removed again rather than left empty, in both
        // places where the constructor set it.
        if (m_had)
            qputenv(m_name, m_old.toLocal8Bit());
        else
            qunsetenv(m_name);
        // A null value makes SetEnvironmentVariableW delete the variable; an empty string would
        // not be the same request.
        SetEnvironmentVariableW(reinterpret_cast<const wchar_t*>(QString::fromLatin1(m_name).utf16()),
                                m_had ? reinterpret_cast<const wchar_t*>(m_old.utf16()) : nullptr);
    }
    // A copy would put the old value back a second time, perhaps while the first object's scope is
    // still running.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    // Tells a variable that was unset from one that was set but empty; m_old is empty in both
    // cases.
    bool m_had;
    QString m_old;
};

// The version resource's string of that name, and its fixed part.
QString versionString(const std::vector<char>& data, const wchar_t* name)
{
    // Laid out as the resource stores its translation list: pairs of 16-bit numbers. Only the
    // first pair is used. The pointers VerQueryValueW hands out lie inside data, so the text is
    // copied into a QString before returning.
    struct Translation {
        WORD language;
        WORD codePage;
    }* translations = nullptr;
    UINT size = 0;
    if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations), &size) || size < sizeof(Translation))
        return QStringLiteral("(no translation)");
    // The block's name is the two numbers as four hex digits each. Language 0x0409 with code page
    // 0x04b0 gives \StringFileInfo\040904b0\ProductName; without the zero padding the name would
    // be 4094b0 and nothing would be found.
    const QString sub = QStringLiteral("\\StringFileInfo\\%1%2\\%3")
                            .arg(translations[0].language, 4, 16, QLatin1Char('0'))
                            .arg(translations[0].codePage, 4, 16, QLatin1Char('0'))
                            .arg(QString::fromWCharArray(name));
    wchar_t* value = nullptr;
    if (!VerQueryValueW(data.data(), reinterpret_cast<const wchar_t*>(sub.utf16()), reinterpret_cast<void**>(&value), &size) || !value)
        return QString();
    return QString::fromWCharArray(value);
}

// Turns the outcome into text, so that a failed QCOMPARE prints what really happened. Only
// toolkit::Error is caught; another exception type goes on to the caller. A success gives a text
// that matches none of the expected messages.
QString openError(toolkit::SqlConnection* connection)
{
    try {
        connection->open();
    } catch (const toolkit::Error& e) {
        return e.message();
    }
    return QStringLiteral("(opened)");
}

} // namespace

// The opens are all expected to fail, and the message shows how far each one got: a registry value
// of the wrong type, a definitions file not found, a library not loaded, or a loaded library
// without the entry point. The registry and the files are prepared before the TDataModPub is made.
class TestWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs init before each test function and each data row, so no row sees the values of
    // the one before it.
    void init() { clearRegistry(); }
    // Runs once after the last test, so the values it wrote do not stay in the user's registry.
    void cleanupTestCase() { clearRegistry(); }

    // The library writes nothing: reading the override, and opening, make no key.
    void readingTheOverrideMakesNoKey()
    {
        // init removes only the Connections key below this one, so the parent may remain from
        // earlier runs. It has to be gone for the last check to mean anything.
        reg({QStringLiteral("delete"), QStringLiteral("HKCU\\Software\\Vantrel"), QStringLiteral("/f")});
        QVERIFY(!keyExists(QStringLiteral("HKCU\\Software\\Vantrel")));
        {
            // The inner block destroys the module before the registry is looked at again, so the
            // check covers its destructor too.
            TDataModPub module;
            QVERIFY(openError(module.SQLConnection1).startsWith(QStringLiteral("Driver/Connection Registry File")));
        }
        QVERIFY(!keyExists(QStringLiteral("HKCU\\Software\\Vantrel")));
    }

    // As sites write the values: Explorer's "Copy as path" quotes, spaces around, %VARIABLES%.
    void registryValuesAsSitesWriteThem_data()
    {
        QTest::addColumn<QString>("written"); // @ stands for the folder
        QTest::addColumn<QString>("type");
        QTest::newRow("as it is") << "@\\dbxconnections.ini" << "REG_SZ";
        QTest::newRow("in double quotes") << "\"@\\dbxconnections.ini\"" << "REG_SZ";
        QTest::newRow("spaces around") << "  @\\dbxconnections.ini  " << "REG_SZ";
        QTest::newRow("spaces around the quotes") << " \"@\\dbxconnections.ini\" " << "REG_SZ";
        // No @ here: the folder comes from the variable the test sets. QProcess starts reg.exe
        // without a shell, so the percent signs reach the registry unexpanded.
        QTest::newRow("expandable") << "%VANTREL_SITE_DIR%\\dbxconnections.ini" << "REG_EXPAND_SZ";
        QTest::newRow("expandable, in double quotes") << "\"%VANTREL_SITE_DIR%\\dbxconnections.ini\"" << "REG_EXPAND_SZ";
    }

    void registryValuesAsSitesWriteThem()
    {
        QFETCH(QString, written);
        QFETCH(QString, type);
        const Definitions d = writeDefinitions(QStringLiteral("網站 設定"), {{QStringLiteral("VendorLib"), QStringLiteral("vtnoclient.dll")}});
        const QString folder = QFileInfo(QDir::fromNativeSeparators(d.connections)).absolutePath();
        // The value is expanded from this process's environment, so the variable has to stay set
        // until the open is done.
        const ScopedVariable site("VANTREL_SITE_DIR", QDir::toNativeSeparators(folder));
        written.replace(QLatin1Char('@'), QDir::toNativeSeparators(folder));
        setRegistry(QStringLiteral("Connection Registry File"), written, type);
        setRegistry(QStringLiteral("Driver Registry File"), d.drivers);
        TDataModPub module;
        QCOMPARE(QDir::toNativeSeparators(module.SQLConnection1->connectionsFile()), d.connections);
        // Both files read: the client is looked for.
        QCOMPARE(openError(module.SQLConnection1), QStringLiteral("Unable to Load vtnoclient.dll"));
    }

    void aRegistryValueOfAnotherTypeIsNamed_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("data");
        QTest::newRow("number") << "REG_DWORD" << "1";
        QTest::newRow("bytes") << "REG_BINARY" << "433a5c";
        // reg.exe takes the two characters \0 as the separator, so this makes two strings. The
        // doubled backslash keeps C++ from putting a real null there.
        QTest::newRow("list of strings") << "REG_MULTI_SZ" << "C:\\a.ini\\0C:\\b.ini";
    }

    void aRegistryValueOfAnotherTypeIsNamed()
    {
        QFETCH(QString, type);
        QFETCH(QString, data);
        // The connections value is left unset, and the wrong type of this one must still be what
        // the message reports.
        setRegistry(QStringLiteral("Driver Registry File"), data, type);
        TDataModPub module;
        QCOMPARE(openError(module.SQLConnection1),
                 QStringLiteral("登錄值「HKEY_CURRENT_USER\\Software\\Vantrel\\Connections\\Driver Registry File」不是路徑（%1）").arg(type));
    }

    // Notepad's "Unicode" and "Unicode big endian".
    void definitionsFilesSavedAsUtf16_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::newRow("little endian") << "le";
        QTest::newRow("big endian") << "be";
    }

    void definitionsFilesSavedAsUtf16()
    {
        QFETCH(QString, encoding);
        const Definitions d = writeDefinitions(QStringLiteral("Unicode 檔案"), {{QStringLiteral("VendorLib"), QStringLiteral("kernel32.dll")}});
        for (const QString& file : {d.connections, d.drivers}) {
            const QString path = QDir::fromNativeSeparators(file);
            // Line ends become CR LF, as Windows editors write them, and the text is decoded from
            // UTF-8 before it is encoded anew.
            const QString text = QString::fromUtf8(fixture::readAll(path)).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
            // QStringEncoder writes no byte order mark unless asked to, so the mark is written by
            // hand first: FF FE for little endian, FE FF for big endian. The QFile closes at the
            // end of each round, so the bytes are on disk before the module reads them.
            QStringEncoder encode(encoding == QLatin1String("le") ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE);
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(encoding == QLatin1String("le") ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF"));
            f.write(QByteArray(encode(text)));
        }
        useDefinitions(d);
        TDataModPub module;
        // Both files read through to the client library, which kernel32.dll is not.
        QCOMPARE(openError(module.SQLConnection1), QStringLiteral("Unable to Find Procedure fb_get_master_interface"));
    }

    // A LibraryName that names nothing is reported as such, not hidden behind the client's error.
    void theDriverLibraryIsLoadedBeforeTheClient()
    {
        // Neither library exists, so the message shows which was tried first: with the client
        // first it would name noclient.dll.
        useDefinitions(writeDefinitions(QStringLiteral("order"), {{QStringLiteral("LibraryName"), QStringLiteral("nodriver.dll")},
                                                                  {QStringLiteral("VendorLib"), QStringLiteral("noclient.dll")}}));
        TDataModPub module;
        QCOMPARE(openError(module.SQLConnection1), QStringLiteral("Unable to Load nodriver.dll"));
    }

    // Where a bare client name is looked for: beside the program and on PATH, never in the current
    // folder (nor as the ".dll.dll" Qt's loader would try first there), nor in a relative PATH entry.
    void whereABareClientNameIsLookedFor_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("where"); // beside the program, on PATH, or nowhere
        // Empty puts the absolute "on path" folder in front of PATH; otherwise this entry goes
        // there as it is, to be resolved against the current folder.
        QTest::addColumn<QString>("pathEntry");
        // Each row has its own DLL name, because a DLL once loaded answers to its name for the
        // rest of the process and would make a later row pass or fail wrongly.
        QTest::newRow("only in the current folder") << "vtclient1.dll" << "nowhere" << "";
        QTest::newRow("beside the program") << "vtclient2.dll" << "program" << "";
        QTest::newRow("in a folder on PATH") << "vtclient3.dll" << "path" << "";
        QTest::newRow("in a relative folder on PATH") << "vtclient4.dll" << "nowhere" << "sub";
        QTest::newRow("in the current folder, PATH naming it") << "vtclient5.dll" << "nowhere" << ".";
    }

    void whereABareClientNameIsLookedFor()
    {
        QFETCH(QString, name);
        QFETCH(QString, where);
        QFETCH(QString, pathEntry);
        const QString current = fixture::tempRoot() + QStringLiteral("/current ") + name;
        // These three copies are planted in every row as bait. The search must pass them by, even
        // where PATH names their folder as "sub" or ".".
        plant(current, name);
        plant(current, name + QStringLiteral(".dll"));
        plant(current + QStringLiteral("/sub"), name);
        // Stays empty in the "nowhere" rows, which then stands for both "no module loaded" and the
        // "Unable to Load" message below.
        QString expectedFrom;
        if (where == QLatin1String("program"))
            expectedFrom = plant(QCoreApplication::applicationDirPath(), name);
        const QString onPath = fixture::tempRoot() + QStringLiteral("/on path ") + name;
        if (where == QLatin1String("path"))
            expectedFrom = plant(onPath, name);
        // The old PATH is kept behind the new entry, so that tools such as reg.exe are still
        // found. For vtclient4.dll the result begins with "sub;".
        const QString path = (pathEntry.isEmpty() ? QDir::toNativeSeparators(onPath) : pathEntry) + QLatin1Char(';') + qEnvironmentVariable("PATH");
        const ScopedVariable pathVariable("PATH", path);
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(current));
        useDefinitions(writeDefinitions(QStringLiteral("search ") + name, {{QStringLiteral("VendorLib"), name}}));
        QString error;
        {
            TDataModPub module;
            error = openError(module.SQLConnection1);
        }
        // Restored before the checks: a failing QCOMPARE returns at once and would leave the later
        // tests in this folder.
        QDir::setCurrent(before);
        if (where == QLatin1String("program"))
            QFile::remove(QCoreApplication::applicationDirPath() + QLatin1Char('/') + name);
        // Compares the full path, since the bait has the same name and content and would give the
        // same error text. The DLL is expected to be still loaded although the module is gone.
        QCOMPARE(loadedFrom(name), expectedFrom);
        QVERIFY(loadedFrom(name + QStringLiteral(".dll")).isEmpty());
        QCOMPARE(error, expectedFrom.isEmpty() ? QStringLiteral("Unable to Load %1").arg(name)
                                               : QStringLiteral("Unable to Find Procedure fb_get_master_interface"));
    }

    // Named by its path, as a client kit installs it: the DLLs it needs are found beside it.
    void aClientNamedByPathFindsItsOwnDlls_data()
    {
        QTest::addColumn<bool>("relative");
        QTest::newRow("full path") << false;
        QTest::newRow("relative to the definitions") << true;
    }

    void aClientNamedByPathFindsItsOwnDlls()
    {
        QFETCH(bool, relative);
        // The two rows use different folders, so the check by full path further down cannot be met
        // by the copy the other row loaded.
        const QString kit = fixture::tempRoot() + (relative ? QStringLiteral("/kit relative/客戶端") : QStringLiteral("/kit full/客戶端"));
        QVERIFY(QDir().mkpath(kit));
        for (const char* dll : {"kitclient.dll", "kitdep.dll"}) {
            QFile::remove(kit + QLatin1Char('/') + QLatin1String(dll));
            QVERIFY(QFile::copy(qEnvironmentVariable("VANTREL_BINARY_DIR") + QStringLiteral("/tests/kit/") + QLatin1String(dll),
                                kit + QLatin1Char('/') + QLatin1String(dll)));
        }
        // The relative form starts from the folder of the definitions files: writeDefinitions puts
        // them in "kit relative", and the DLLs lie in 客戶端 below it.
        const QString vendor = relative ? QStringLiteral("客戶端\\kitclient.dll") : QDir::toNativeSeparators(kit + QStringLiteral("/kitclient.dll"));
        const QString folder = relative ? QStringLiteral("kit relative") : QStringLiteral("kit full");
        useDefinitions(writeDefinitions(folder, {{QStringLiteral("VendorLib"), vendor}}));
        // (Once loaded, a DLL of that name serves every later import of it in the process.)
        const bool depLoadedBefore = !loadedFrom(QStringLiteral("kitdep.dll")).isEmpty();
        TDataModPub module;
        // This message proves the load worked: kitclient.dll imports from kitdep.dll, so without
        // its neighbour it would not load and the text would be "Unable to Load".
        QCOMPARE(openError(module.SQLConnection1), QStringLiteral("Unable to Find Procedure fb_get_master_interface"));
        const QString client = QDir::toNativeSeparators(kit + QStringLiteral("/kitclient.dll"));
        // With a full path GetModuleHandleW accepts only that very file, not another module called
        // kitclient.dll.
        QVERIFY2(GetModuleHandleW(reinterpret_cast<const wchar_t*>(client.utf16())), qPrintable(client));
        // In the second row kitdep.dll may still be the copy from the first row's folder, so its
        // path is checked only when this row brought it in.
        if (!depLoadedBefore)
            QCOMPARE(loadedFrom(QStringLiteral("kitdep.dll")), QDir::toNativeSeparators(kit + QStringLiteral("/kitdep.dll")));
    }

    // Each file of the package carries the project's version, for the site's file properties and
    // installers.
    void everyBinaryCarriesItsVersion_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("Vantrel.dll") << "Vantrel.dll";
        QTest::newRow("VantrelCore.dll") << "VantrelCore.dll";
        QTest::newRow("the driver") << "sqldrivers/vantrelfb.dll";
        QTest::newRow("vantrel-host.exe") << "vantrel-host.exe";
    }

    void everyBinaryCarriesItsVersion()
    {
        QFETCH(QString, file);
        const QString path = QDir::toNativeSeparators(qEnvironmentVariable("VANTREL_BINARY_DIR") + QLatin1Char('/') + file);
        const auto* wpath = reinterpret_cast<const wchar_t*>(path.utf16());
        DWORD handle = 0;
        // Zero means the file is missing or has no version resource; the path is printed to tell
        // which file it was.
        const DWORD size = GetFileVersionInfoSizeW(wpath, &handle);
        QVERIFY2(size > 0, qPrintable(path));
        std::vector<char> data(size);
        QVERIFY(GetFileVersionInfoW(wpath, 0, size, data.data()));
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT fixedSize = 0;
        // The root block holds the version as numbers, separate from the strings checked below.
        // fixed points into data, which must live as long as it is read.
        QVERIFY(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize) && fixed);
        const QStringList parts = QStringLiteral(VANTREL_VERSION).split(QLatin1Char('.'));
        // Parts the version does not have count as 0. Each number packs two parts of 16 bits:
        // 1.2.3 gives 0x00010002 for the upper half and 0x00030000 for the lower.
        auto part = [&](int i) { return DWORD(i < parts.size() ? parts[i].toUInt() : 0); };
        QCOMPARE(fixed->dwFileVersionMS, (part(0) << 16) | part(1));
        QCOMPARE(fixed->dwFileVersionLS, (part(2) << 16) | part(3));
        QCOMPARE(fixed->dwProductVersionMS, (part(0) << 16) | part(1));
        QCOMPARE(versionString(data, L"ProductName"), QStringLiteral("Vantrel"));
        QCOMPARE(versionString(data, L"ProductVersion"), QStringLiteral(VANTREL_VERSION));
        QCOMPARE(versionString(data, L"FileVersion"), QStringLiteral(VANTREL_VERSION));
        // The folder is cut off: for sqldrivers/vantrelfb.dll the resource must say vantrelfb.dll.
        QCOMPARE(versionString(data, L"OriginalFilename"), QFileInfo(file).fileName());
        QVERIFY(!versionString(data, L"FileDescription").isEmpty());
    }

    void definitionsBesideTheProgramAreNamedAsWindowsNamesThem()
    {
        TDataModPub module;
        const QString expected = QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QStringLiteral("/dbxconnections.ini"));
        // Checks the expected text itself first: a drive letter, then backslashes with no forward
        // slash left. Otherwise the comparison could pass with a path Windows would not write.
        QVERIFY2(QRegularExpression(QStringLiteral("^[A-Z]:\\\\[^/]+$")).match(expected).hasMatch(), qPrintable(expected));
        // init has removed the override, so the program's folder is the place looked in. The test
        // needs that folder to hold no dbxconnections.ini.
        QCOMPARE(openError(module.SQLConnection1), QStringLiteral("Driver/Connection Registry File '%1' not found").arg(expected));
    }

    void theRegistryNamesTheFilesAndTheSystemFindsTheClient_data()
    {
        QTest::addColumn<QString>("vendorLib");
        QTest::addColumn<QString>("expected");
        // This row and the next hold only on a machine where the system finds no such client
        // library.
        QTest::newRow("no client installed") << "fbclient.dll" << "Unable to Load fbclient.dll";
        QTest::newRow("no client under its old name") << "gds32.dll" << "Unable to Load gds32.dll";
        // kernel32.dll is loaded in every Windows process, so finding it cannot fail and the
        // missing entry point is what gets reported.
        QTest::newRow("a DLL that is no client") << "kernel32.dll" << "Unable to Find Procedure fb_get_master_interface";
    }

    void theRegistryNamesTheFilesAndTheSystemFindsTheClient()
    {
        QFETCH(QString, vendorLib);
        QFETCH(QString, expected);
        // A folder whose name only wide-character calls get right.
        const QString dir = fixture::tempRoot() + QStringLiteral("/帳務 設定 ") + QString::fromUtf16(u"\u00e9");
        QVERIFY(QDir().mkpath(dir));
        const QString conn = QDir::toNativeSeparators(fixture::writeIni(dir + QStringLiteral("/dbxconnections.ini"), QStringLiteral("Halvane"),
                                                                         fixture::connectionLines(QStringLiteral("C:\\Data\\ACC.FDB"),
                                                                                                  QStringLiteral("SYSDBA"), QString())));
        fixture::Lines driver = fixture::driverLines(QStringLiteral("VANTRELFB"));
        for (auto& line : driver)
            if (line.first == QLatin1String("VendorLib"))
                line.second = vendorLib;
        const QString drv = QDir::toNativeSeparators(fixture::writeIni(dir + QStringLiteral("/dbxdrivers.ini"), QStringLiteral("Interbase"), driver));
        setRegistry(QStringLiteral("Connection Registry File"), conn);
        setRegistry(QStringLiteral("Driver Registry File"), drv);

        TDataModPub module;
        // The two paths are compared before any open, so a wrong lookup shows up as such and not
        // as a later error.
        QCOMPARE(QDir::toNativeSeparators(module.SQLConnection1->connectionsFile()), conn);
        QCOMPARE(QDir::toNativeSeparators(module.SQLConnection1->driversFile()), drv);
        QCOMPARE(openError(module.SQLConnection1), expected);
        // Nothing was left half open: the next try says the same.
        QCOMPARE(openError(module.SQLConnection1), expected);
    }

    void aRegistryValueNamingNoFileIsNamedInTheError()
    {
        const QString missing = QStringLiteral("D:\\nowhere\\dbxconnections.ini");
        // The value must be reported as written, without falling back to the program's folder.
        setRegistry(QStringLiteral("Connection Registry File"), missing);
        TDataModPub module;
        QCOMPARE(openError(module.SQLConnection1), QStringLiteral("Driver/Connection Registry File '%1' not found").arg(missing));
    }

    void whichNamesAreFilesOpenedInProcess_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<bool>("embedded");
        QTest::newRow("drive path") << "C:\\Data\\ACC.FDB" << true;
        QTest::newRow("drive path, forward slashes") << "D:/Data/ACC.FDB" << true;
        QTest::newRow("a name alone") << "ACC.FDB" << true;
        // A colon after a single letter marks a drive, after a longer word a server:
        // "C:\Data\ACC.FDB" is embedded, "dbhost:C:\Data\ACC.FDB" is not.
        QTest::newRow("server and drive path") << "dbhost:C:\\Data\\ACC.FDB" << false;
        QTest::newRow("server, port and drive path") << "dbhost/3050:C:\\Data\\ACC.FDB" << false;
        QTest::newRow("share") << "\\\\fileserver\\acc\\ACC.FDB" << false;
        QTest::newRow("protocol") << "inet://dbhost/C:\\Data\\ACC.FDB" << false;
        // A protocol prefix rules a name out even when, as here, it names no server.
        QTest::newRow("local protocol") << "xnet://ACC" << false;
    }

    void whichNamesAreFilesOpenedInProcess()
    {
        QFETCH(QString, database);
        QFETCH(bool, embedded);
        QCOMPARE(toolkit::DatabaseFile::isEmbedded(database), embedded);
    }

    void filesThatAreNoDatabaseAreNamed_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Built by length, since a string literal would end at its first null.
        QTest::newRow("zeros") << QByteArray(8192, '\0');
        QTest::newRow("text") << QByteArray("[Halvane]\r\nDatabase=C:\\ACC.FDB\r\n");
        QTest::newRow("empty") << QByteArray();
    }

    void filesThatAreNoDatabaseAreNamed()
    {
        QFETCH(QByteArray, content);
        const QString path = fixture::tempRoot() + QStringLiteral("/帳務.fdb");
        QFile f(path);
        // The rows share one path, so the file is truncated; otherwise the end of the 8192 zeros
        // would remain behind the shorter text.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        // Closing writes out what QFile still buffers; problem() opens the file by its path and
        // could otherwise find it empty.
        f.close();
        QCOMPARE(toolkit::DatabaseFile::problem(path), QStringLiteral("「%1」不是資料庫檔案").arg(QDir::toNativeSeparators(path)));
    }
};

FIXTURE_TEST_MAIN(TestWindows)
#include "tst_windows.moc"
