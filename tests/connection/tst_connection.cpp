// The connection module: finding and reading the definitions files, each of their errors, and
// connecting through each path to real Firebird databases, embedded and on a server.
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include "data/DataModPub.h"
#include "data/Statements.h"
#include "tests/fixture/Fixture.h"
#include "toolkit/db/Error.h"
#include "toolkit/db/ClientDataSet.h"
#include "toolkit/db/DataSetProvider.h"
#include "toolkit/db/SqlConnection.h"
#include "toolkit/db/SqlDataSet.h"
#include "toolkit/db/SqlQuery.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

using fixture::Lines;
using fixture::TestDatabase;

namespace {

// The message of the error that opening the module's connection raises; empty when it opens.
QString openError()
{
    // A new module for each call: once a module has connected it keeps the lines it read, so a
    // reused one would not notice a definitions file rewritten between two calls.
    TDataModPub module;
    try {
        module.SQLConnection1->open();
    } catch (const toolkit::Error& e) {
        // Only toolkit::Error is turned into text; an exception of another type leaves this
        // function and fails the running test.
        return e.message();
    }
    // The module goes out of scope here and its connection with it, so callers that compare with
    // an empty string learn that opening worked but hold nothing open.
    return QString();
}

// Takes the list by value, so the caller's lines stay as they were. Every line with exactly this
// key goes; a key that is not there changes nothing.
Lines without(Lines lines, const QString& key)
{
    lines.removeIf([&](const auto& l) { return l.first == key; });
    return lines;
}

// Sets one line in a copy of the list. An empty value keeps the line with nothing after its key,
// which is a different case from without(), where the key itself is gone.
Lines with(Lines lines, const QString& key, const QString& value)
{
    for (auto& l : lines)
        if (l.first == key) {
            // The first match is changed where it stands, so the order of the lines is kept; a
            // second line with the same key would keep its old value.
            l.second = value;
            return lines;
        }
    // Reached only when no line has the key: the new line goes to the end.
    lines.append({key, value});
    return lines;
}

// Reads one column of a statement's rows through a provider, as the forms do.
QStringList column(toolkit::SqlConnection* c, const QString& sql, int col = 0)
{
    // The three objects hold pointers to one another, so the order of declaration counts: locals
    // are destroyed in reverse, the client data set first, then the provider, then the data set it
    // reads from.
    toolkit::SqlDataSet sqlds;
    sqlds.setConnection(c);
    toolkit::DataSetProvider provider;
    provider.setDataSet(&sqlds);
    // sqlds gets no statement of its own here. The text is set on cds and has to pass through the
    // provider, which needs this permission for it.
    provider.setAllowCommandText(true);
    toolkit::ClientDataSet cds;
    cds.setProvider(&provider);
    cds.setCommandText(sql);
    // Opening the data set also opens the connection when it is still closed; the tests that call
    // column() on a new module rely on that.
    cds.open();
    QStringList out;
    // Rows are taken in the order the statement gives them, so a caller that expects several needs
    // an "order by". No rows give an empty list.
    for (cds.first(); !cds.eof(); cds.next())
        out << cds.field(col)->asString();
    return out;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and calls a slot once per row
// where a function of the same name with _data supplies rows. m_db is the database most of them
// share; the tests that need the server, another character set or rows of their own make a
// separate one.
class TestConnection : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;

private Q_SLOTS:
    void initTestCase()
    {
        // Made once, before the first test. If it fails, Qt Test runs none of the tests, so they
        // may use m_db without checking it.
        m_db = TestDatabase::sample(QStringLiteral("conn"));
        QVERIFY(m_db);
    }

    // Runs after each test and after each data row, also when one fails. Without it the folder set
    // by useDatabase would still be in force in the next test, and the ones that look beside the
    // executable would find the wrong files.
    void cleanup() { fixture::setDefinitionsOverride(QString(), QString()); }

    void moduleCarriesItsSettings()
    {
        // The module is never opened in this test, so all values below are the ones it carries
        // itself, before any definitions file is read.
        TDataModPub module;
        toolkit::SqlConnection* c = module.SQLConnection1;
        QCOMPARE(c->objectName(), QStringLiteral("SQLConnection1"));
        QCOMPARE(c->connectionName(), QStringLiteral("Halvane"));
        QCOMPARE(c->driverName(), QStringLiteral("Interbase"));
        QCOMPARE(c->getDriverFunc(), QStringLiteral("getSQLDriverINTERBASE"));
        QCOMPARE(c->libraryName(), QStringLiteral("dbexpint.dll"));
        QCOMPARE(c->vendorLib(), QStringLiteral("gds32.dll"));
        QVERIFY(c->loadParamsOnConnect());
        QVERIFY(!c->loginPrompt());
        QVERIFY(!c->connected());
        // The lists are compared with their order, so a parameter moved to another place fails as
        // well as a missing one.
        const QStringList names{"DriverName", "Database", "RoleName", "User_Name", "Password", "ServerCharSet",
                                "SQLDialect", "BlobSize", "CommitRetain", "WaitOnLocks", "ErrorResourceFile",
                                "LocaleCode", "Interbase TransIsolation", "Trim Char"};
        QCOMPARE(c->paramNames(), names);
        // Each value belongs to the name at the same index: index 2 is RoleName with the text
        // "RoleName", index 12 is "Interbase TransIsolation" with "ReadCommited". The spelling is
        // part of what is compared, so it must not be tidied here alone.
        const QStringList values{"Interbase", "", "RoleName", "", "", "", "3", "200", "False", "True", "", "0000",
                                 "ReadCommited", "False"};
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(c->param(names[i]), values[i]);
    }

    void noDefinitionsFileBesideTheExecutable()
    {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/dbxconnections.ini");
        // A file left there by an earlier run would be found and change the error. The result is
        // not checked, since usually there is nothing to remove.
        QFile::remove(beside);
        QCOMPARE(openError(), QStringLiteral("Driver/Connection Registry File '%1' not found").arg(QDir::toNativeSeparators(beside)));
    }

    // Each row changes the working definitions in one place and names the error expected. An empty
    // key leaves that file's lines alone, and several driver keys are joined with "+", their
    // values in the same order.
    void definitionErrors_data()
    {
        QTest::addColumn<QString>("connKey");
        QTest::addColumn<QString>("connValue"); // "-" removes the line
        QTest::addColumn<QString>("driverKey");
        QTest::addColumn<QString>("driverValue");
        QTest::addColumn<QString>("message");
        QTest::newRow("no DriverName") << "DriverName" << "-" << "" << "" << "Missing DriverName property";
        QTest::newRow("empty DriverName") << "DriverName" << "" << "" << "" << "Missing DriverName property";
        // The drivers file the test writes has a section for Interbase only, so a connection that
        // names another driver finds no library name, and gets the same message as an empty one.
        QTest::newRow("driver not defined") << "DriverName" << "Oracle" << "" << "" << "DLL/Shared Library Name not Set";
        QTest::newRow("empty LibraryName") << "" << "" << "LibraryName" << "" << "DLL/Shared Library Name not Set";
        QTest::newRow("no VendorLib") << "" << "" << "VendorLib" << "-" << "DLL/Shared Library Name not Set";
        QTest::newRow("no Database") << "Database" << "-" << "" << "" << "Missing Database property";
        QTest::newRow("empty Database") << "Database" << "" << "" << "" << "Missing Database property";
        QTest::newRow("client library absent") << "" << "" << "VendorLib" << "libnotthere.so.9" << "Unable to Load libnotthere.so.9";
        QTest::newRow("driver library absent") << "" << "" << "LibraryName" << "libqsqlnothing.so" << "Unable to Load libqsqlnothing.so";
        // The driver library is loaded first, as the connection's steps have it: its wrong name is
        // the one reported, not hidden behind the client's.
        QTest::newRow("driver and client libraries absent") << "" << "" << "LibraryName+VendorLib" << "libqsqlnothing.so+libnotthere.so.9"
                                                            << "Unable to Load libqsqlnothing.so";
        // Both the driver's name and the client library are wrong here. The message shows that the
        // driver is looked up in its library before the client library is loaded.
        QTest::newRow("driver not offered, client absent") << "" << "" << "GetDriverFunc+VendorLib" << "getSQLDriverINTERBASE+libnotthere.so.9"
                                                           << "Unable to Find Procedure getSQLDriverINTERBASE";
        // The file named is a real shared library but no database driver; it is reported in the
        // same words as a library that is absent.
        QTest::newRow("not a driver library") << "" << "" << "LibraryName" << "/lib/x86_64-linux-gnu/libz.so.1"
                                              << "Unable to Load /lib/x86_64-linux-gnu/libz.so.1";
        QTest::newRow("driver not offered") << "" << "" << "GetDriverFunc" << "getSQLDriverINTERBASE"
                                            << "Unable to Find Procedure getSQLDriverINTERBASE";
#if defined(Q_OS_WIN)
        // Windows' client has no engine of its own: a file is reached through a server, and a plain
        // path needs a server on this machine, which is not there.
        const fixture::Server server = fixture::server();
        QTest::newRow("database file absent") << "Database" << server.databaseName(QStringLiteral("/nonexistent/acc.fdb"))
                                              << "" << "" << "*";
        QTest::newRow("a plain path and no server on this machine")
            << "Database" << "C:\\Data\\acc.fdb" << "" << ""
            << "Unable to complete network request to host \"xnet://Global\\FIREBIRD\".";
#else
        // The "*" stands for a message worded by the database engine. The test then looks only for
        // "nonexistent" in it, so the path has to contain that word.
        QTest::newRow("database file absent") << "Database" << "/nonexistent/acc.fdb" << "" << "" << "*";
#endif
    }

    void definitionErrors()
    {
        QFETCH(QString, connKey);
        QFETCH(QString, connValue);
        QFETCH(QString, driverKey);
        QFETCH(QString, driverValue);
        QFETCH(QString, message);
        // This comes first: it puts a working pair of definitions files in force and returns their
        // folder, where the changed ones are then written over them.
        const QString dir = fixture::useDatabase(*m_db);
        Lines conn = m_db->connectionLines();
        Lines drv = fixture::driverLines();
        if (!connKey.isEmpty())
            conn = connValue == QLatin1String("-") ? without(conn, connKey) : with(conn, connKey, connValue);
        // Empty parts are skipped for the keys, as an empty text would otherwise split into one
        // empty key and add a nameless line. The values keep theirs: the row "empty LibraryName"
        // has one key and the value "", which splits into one empty value, so driverValues[0]
        // exists.
        const QStringList driverKeys = driverKey.split(QLatin1Char('+'), Qt::SkipEmptyParts);
        const QStringList driverValues = driverValue.split(QLatin1Char('+'));
        for (int i = 0; i < driverKeys.size(); ++i)
            drv = driverValues[i] == QLatin1String("-") ? without(drv, driverKeys[i]) : with(drv, driverKeys[i], driverValues[i]);
        fixture::writeIni(dir + QStringLiteral("/dbxconnections.ini"), QStringLiteral("Halvane"), conn);
        fixture::writeIni(dir + QStringLiteral("/dbxdrivers.ini"), QStringLiteral("Interbase"), drv);
        const QString error = openError();
        // An engine's wording can differ between versions, so only the path's telling part is
        // checked; the other rows must match the whole message.
        if (message == QLatin1String("*")) // the server's own words
            QVERIFY2(!error.isEmpty() && error.contains(QLatin1String("nonexistent")), qPrintable(error));
        else
            QCOMPARE(error, message);
    }

    void filesThatCannotBeUsed_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("what");
        QTest::newRow("connections missing") << "conn" << "missing";
        QTest::newRow("drivers missing") << "drv" << "missing";
        QTest::newRow("connections is a folder") << "conn" << "folder";
        QTest::newRow("connections empty") << "conn" << "empty";
        QTest::newRow("drivers empty") << "drv" << "empty";
        QTest::newRow("connections binary") << "conn" << "binary";
    }

    void filesThatCannotBeUsed()
    {
        QFETCH(QString, which);
        QFETCH(QString, what);
        const QString dir = fixture::useDatabase(*m_db);
        const QString file = dir + (which == QLatin1String("conn") ? QStringLiteral("/dbxconnections.ini") : QStringLiteral("/dbxdrivers.ini"));
        // Removed in every case: "missing" needs no more than this, and a folder cannot be made
        // where a file of that name exists.
        QFile::remove(file);
        if (what == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(file));
        if (what == QLatin1String("empty") || what == QLatin1String("binary")) {
            // f is closed at the end of this block, so its bytes are on disk before openError()
            // reads the file.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 131 is odd, so each run of 256 steps gives every byte value once: 0x00, 0x83, 0x06
            // and so on, 16 times over. The very first byte is a NUL, and no byte order mark
            // precedes it.
            if (what == QLatin1String("binary"))
                for (int i = 0; i < 4096; ++i)
                    f.putChar(char((i * 131) & 0xFF));
        }
        const QString shown = QDir::toNativeSeparators(file);
        const QString error = openError();
        // The last two branches are the empty files. Such a file is readable text without lines,
        // so the error is not about the file but about the first setting that is then lacking:
        // DriverName for the connections, the library name for the drivers.
        if (what == QLatin1String("missing"))
            QCOMPARE(error, QStringLiteral("Driver/Connection Registry File '%1' not found").arg(shown));
        else if (what == QLatin1String("folder"))
            QCOMPARE(error, QStringLiteral("定義檔「%1」無法讀取").arg(shown));
        else if (what == QLatin1String("binary"))
            QCOMPARE(error, QStringLiteral("定義檔「%1」不是文字檔（應為 UTF-8、帶位元組順序記號的 UTF-16 或系統的字碼頁）").arg(shown));
        else if (which == QLatin1String("conn"))
            QCOMPARE(error, QStringLiteral("Missing DriverName property"));
        else
            QCOMPARE(error, QStringLiteral("DLL/Shared Library Name not Set"));
    }

    // The embedded engine trusts the file it opens: what is not a database, or lies about its page
    // size (the attach would wait for good), is named before it gets there.
    void damagedDatabaseFiles_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message"); // %1: the file as shown
        const QString notADatabase = QStringLiteral("「%1」不是資料庫檔案");
        QTest::newRow("/dev/zero") << "/dev/zero" << notADatabase;
        QTest::newRow("a FIFO") << "fifo" << notADatabase;
        QTest::newRow("an empty file") << "empty" << notADatabase;
        QTest::newRow("a text file") << "text" << notADatabase;
        QTest::newRow("header page cut short") << "cut" << notADatabase;
        QTest::newRow("page size 0 in the header") << "page size 0" << notADatabase;
        // 3000 is not a power of two, so it cannot be a page size whatever the file's length; the
        // file counts as no database, like the one with 0.
        QTest::newRow("page size 3000 in the header") << "page size 3000" << notADatabase;
        QTest::newRow("no on-disk structure version") << "ods 0" << notADatabase;
        // 16384 and 4096 are sizes a database may have, so the header alone looks right. Only a
        // comparison with the pages that follow shows the mismatch, once with a size too large and
        // once too small, and the message is "damaged" instead of "not a database".
        QTest::newRow("page size 16384 in a file of 8192-byte pages")
            << "page size 16384" << QStringLiteral("「%1」已損壞：檔頭記載的頁面大小 16384 位元組與檔案的頁面不符");
        QTest::newRow("page size 4096 in a file of 8192-byte pages")
            << "page size 4096" << QStringLiteral("「%1」已損壞：檔頭記載的頁面大小 4096 位元組與檔案的頁面不符");
        // A NUL byte makes the definitions file no text: named so before its Database is looked at
        // (the client would attach the part before the NUL, another database than the one named).
        QTest::newRow("a NUL in Database") << "nul" << QStringLiteral("定義檔「%2」不是文字檔（應為 UTF-8、帶位元組順序記號的 UTF-16 或系統的字碼頁）");
    }

    void damagedDatabaseFiles()
    {
        QFETCH(QString, what);
        QFETCH(QString, message);
        const QString dir = fixture::useDatabase(*m_db);
        QString path = dir + QStringLiteral("/damaged.fdb");
        QFile good(m_db->localPath());
        QVERIFY(good.open(QIODevice::ReadOnly));
        // The whole good file is held in memory, and each damaged one is made from these bytes, so
        // the shared database itself is never written to.
        const QByteArray bytes = good.readAll();
        good.close();
        // True only when the file opened and took every byte. f closes as the lambda returns, so
        // the content is complete before the connection looks at it.
        const auto writeFile = [&](const QByteArray& content) {
            QFile f(path);
            return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
        };
        // Writes a 16-bit field, low byte first, into a copy. For "page size 3000" the number is
        // what follows the ten characters of "page size "; 3000 is 0x0BB8, so byte 16 becomes 0xB8
        // and byte 17 becomes 0x0B.
        const auto withHeaderField = [&](int offset, quint16 value) {
            QByteArray b = bytes;
            b[offset] = char(value & 0xFF);
            b[offset + 1] = char(value >> 8);
            return b;
        };
        // Two names are kept apart: path is the file made and shown in the message, database is
        // what the definitions file will say. They differ only for the NUL row; for /dev/zero both
        // are changed together.
        QString database = path;
        if (what == QLatin1String("/dev/zero") || what == QLatin1String("fifo")) {
#if defined(Q_OS_UNIX)
            // Nobody opens the FIFO's other end, so simply opening it for reading would wait for
            // good. The check has to recognise it by its kind first.
            if (what == QLatin1String("fifo"))
                QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            else
                database = path = what;
#else
            QSKIP("POSIX devices and FIFOs");
#endif
        } else if (what == QLatin1String("empty"))
            QVERIFY(writeFile(QByteArray()));
        else if (what == QLatin1String("text"))
            QVERIFY(writeFile(QByteArrayLiteral("[Halvane]\nDatabase=elsewhere\n")));
        else if (what == QLatin1String("cut"))
            QVERIFY(writeFile(bytes.left(8192)));
        else if (what.startsWith(QLatin1String("page size ")))
            QVERIFY(writeFile(withHeaderField(16, quint16(what.mid(10).toUInt()))));
        else if (what == QLatin1String("ods 0"))
            QVERIFY(writeFile(withHeaderField(18, 0)));
        else if (what == QLatin1String("nul"))
            database = m_db->filePath() + QChar(0) + QStringLiteral("-other.fdb");
        fixture::writeIni(dir + QStringLiteral("/dbxconnections.ini"), QStringLiteral("Halvane"),
                          with(m_db->connectionLines(), QStringLiteral("Database"), database));
        QElapsedTimer clock;
        clock.start();
        // The row's placeholder tells which file the error must name: %1 the damaged database, %2
        // the definitions file.
        QString expected = message;
        if (message.contains(QLatin1String("%1")))
            expected = message.arg(QDir::toNativeSeparators(path));
        else if (message.contains(QLatin1String("%2")))
            expected.replace(QLatin1String("%2"), QDir::toNativeSeparators(dir + QStringLiteral("/dbxconnections.ini")));
        QCOMPARE(openError(), expected);
        // The right message is not enough: it also has to come promptly, not after a long wait on
        // the file.
        QVERIFY(clock.elapsed() < 5000);
        // The good file beside it still opens.
        fixture::useDatabase(*m_db);
        // Run in the same process as the refused attempt, so this also shows that the refusal
        // leaves nothing behind that blocks the next connection.
        QCOMPARE(openError(), QString());
    }

    void connectsThroughTheUserSettings()
    {
        fixture::useDatabase(*m_db);
        TDataModPub module;
        const QStringList names = column(module.SQLConnection1, QStringLiteral("select ACC_NAME from ACC_KIND where ACC_NO = '4101'"));
        QCOMPARE(names, QStringList{QStringLiteral("銷貨收入")});
        // Nothing here called open() on the connection; reading the column did it.
        QVERIFY(module.SQLConnection1->connected());
        // The password was handed to the driver, not kept by Qt.
        QCOMPARE(module.SQLConnection1->database().password(), QString());
    }

    void connectsBesideTheExecutable()
    {
        const QString exeDir = QCoreApplication::applicationDirPath();
        fixture::writeIni(exeDir + QStringLiteral("/dbxconnections.ini"), QStringLiteral("Halvane"), m_db->connectionLines());
        fixture::writeIni(exeDir + QStringLiteral("/dbxdrivers.ini"), QStringLiteral("Interbase"), fixture::driverLines());
        fixture::setDefinitionsOverride(QString(), QString());
        // The result is kept and compared only after both files are removed. QCOMPARE returns from
        // the function when it fails, and the files would then stay beside the executable for
        // later tests.
        const QString error = openError();
        QFile::remove(exeDir + QStringLiteral("/dbxconnections.ini"));
        QFile::remove(exeDir + QStringLiteral("/dbxdrivers.ini"));
        QCOMPARE(error, QString());
    }

    void linesAreLoadedOncePerModule()
    {
        const QString dir = fixture::useDatabase(*m_db);
        TDataModPub module;
        toolkit::SqlConnection* c = module.SQLConnection1;
        c->open();
        // The module's own Database is empty, so this value can only have come from the
        // definitions file.
        QCOMPARE(c->param(QStringLiteral("Database")), m_db->databaseName());
        QCOMPARE(c->param(QStringLiteral("RoleName")), QStringLiteral("RoleName"));
        c->close();
        // The file now names a database that does not exist. If the next open() read it again,
        // that open would fail, so its success proves that the first lines are still in use.
        fixture::writeIni(dir + QStringLiteral("/dbxconnections.ini"), QStringLiteral("Halvane"),
                          with(m_db->connectionLines(), QStringLiteral("Database"), QStringLiteral("/elsewhere.fdb")));
        c->open(); // later connects reuse the lines read first
        QVERIFY(c->connected());
        QCOMPARE(c->param(QStringLiteral("Database")), m_db->databaseName());
    }

    void aFailedConnectIsTriedAgain()
    {
        const QString dir = fixture::useDatabase(*m_db);
        QFile::remove(dir + QStringLiteral("/dbxconnections.ini"));
        TDataModPub module;
        // The attempt has to fail while the file is gone. The same module is used again below, so
        // a failed read must not count as the one time the lines are loaded.
        QVERIFY_THROWS_EXCEPTION(toolkit::Error, module.SQLConnection1->open());
        QVERIFY(!module.SQLConnection1->connected());
        fixture::writeIni(dir + QStringLiteral("/dbxconnections.ini"), QStringLiteral("Halvane"), m_db->connectionLines());
        module.SQLConnection1->open();
        QVERIFY(module.SQLConnection1->connected());
    }

    void connectsToTheServer()
    {
        auto db = TestDatabase::sample(QStringLiteral("conn-server"), QStringLiteral("UTF8"), TestDatabase::Where::Server);
        QVERIFY(db);
        fixture::useDatabase(*db);
        TDataModPub module;
        // The count comes back as text like any other column, hence "48" as a string; it is the
        // number of rows the sample puts in ACC_KIND.
        QCOMPARE(column(module.SQLConnection1, QStringLiteral("select count(*) from ACC_KIND")), QStringList{QStringLiteral("48")});
    }

    void wrongPasswordGivesTheServersMessageWithoutIt()
    {
        auto db = TestDatabase::create(QStringLiteral("conn-password"), QStringLiteral("UTF8"), TestDatabase::Where::Server);
        QVERIFY(db);
        const QString dir = fixture::useDatabase(*db);
        // The process number makes the text one that the server's message would not contain by
        // chance, so finding it there can only mean that the password was passed on.
        const QString wrong = QStringLiteral("Wr0ng-s3cret-%1").arg(QCoreApplication::applicationPid());
        fixture::writeIni(dir + QStringLiteral("/dbxconnections.ini"), QStringLiteral("Halvane"),
                          with(db->connectionLines(), QStringLiteral("Password"), wrong));
        const QString error = openError();
        // Shows first that the login was what failed; without this, the two checks below would
        // also pass on an unrelated error or an empty message.
        QVERIFY2(error.contains(QLatin1String("password"), Qt::CaseInsensitive), qPrintable(error));
        QVERIFY(!error.contains(wrong));
        QVERIFY(!error.contains(fixture::server().password));
    }

    void chineseNamesComeBackIntact_data()
    {
        QTest::addColumn<QString>("charset");
        QTest::newRow("UTF8") << "UTF8";
        QTest::newRow("BIG_5") << "BIG_5";
    }

    void chineseNamesComeBackIntact()
    {
        QFETCH(QString, charset);
        // The character set is part of the name, so the two rows work on databases of their own.
        auto db = TestDatabase::sample(QStringLiteral("names-") + charset, charset);
        QVERIFY(db);
        fixture::useDatabase(*db);
        TDataModPub module;
        const QStringList names = column(module.SQLConnection1,
                                         QStringLiteral("select ACC_NAME from ACC_KIND where ACC_NO in ('4101', '6109', '7111') order by ACC_NO"));
        // Compared in the order of ACC_NO, which the statement asks for; the inner parentheses
        // keep the commas of the list from splitting the macro's arguments.
        QCOMPARE(names, (QStringList{QStringLiteral("銷貨收入"), QStringLiteral("水電瓦斯費"), QStringLiteral("兌換損益")}));
        // A bound parameter in Chinese finds them too.
        toolkit::SqlQuery q;
        q.setConnection(module.SQLConnection1);
        q.setSql(QStringLiteral("select ACC_NO from ACC_KIND where ACC_NAME like :P order by ACC_NO"));
        // The pattern matches names that begin with these two characters. It travels the other way
        // from the names above, from the program to the database, so the conversion is tested in
        // both directions.
        q.params().setString(QStringLiteral("P"), QStringLiteral("銷貨%"));
        q.open();
        QCOMPARE(q.fieldByName(QStringLiteral("ACC_NO"))->asString(), QStringLiteral("4101"));
    }

    void aStatementIsPreparedOncePerActionAndLetGoAfterIt()
    {
        // Through the server: another process writes while this one is attached.
        auto db = TestDatabase::sample(QStringLiteral("conn-actions"), QStringLiteral("UTF8"), TestDatabase::Where::Server);
        QVERIFY(db);
        fixture::useDatabase(*db);
        TDataModPub module;
        // These objects live through the whole test, unlike those in column(), because
        // prepareCount() adds up over all the runs.
        toolkit::SqlDataSet sqlds;
        sqlds.setConnection(module.SQLConnection1);
        toolkit::DataSetProvider provider;
        provider.setDataSet(&sqlds);
        provider.setAllowCommandText(true);
        toolkit::ClientDataSet cds;
        cds.setProvider(&provider);
        // Runs the month's statement once with the same three objects. The data set is closed
        // before its parameters change, and setting the same text again must not cause a new
        // preparation. No row gives an empty string.
        auto total = [&](const QString& mm) {
            cds.close();
            cds.setCommandText(statements::monthTotal());
            cds.params().setString(QStringLiteral("YY"), QStringLiteral("2031"));
            cds.params().setString(QStringLiteral("MM"), mm);
            cds.params().setString(QStringLiteral("ACC_NO"), QStringLiteral("4101"));
            cds.open();
            return cds.isEmpty() ? QString() : cds.field(0)->asString();
        };
        // The month is padded to two digits, 3 becoming "03" and 12 staying "12", as the MM column
        // holds it. All twelve are empty because the sample has nothing for 2031.
        for (int m = 1; m <= 12; ++m)
            QCOMPARE(total(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'))), QString());
        // Twelve runs but one preparation: control has not returned to the event loop since the
        // first, so they all count as one action.
        QCOMPARE(sqlds.prepareCount(), 1);
        QVERIFY(sqlds.hasPreparedStatement());
        QCoreApplication::processEvents(); // the action ends
        QVERIFY(!sqlds.hasPreparedStatement());
        // Another desk commits a row; the next action sees it.
        db->execute(QStringLiteral("insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2031', '03', '4101', 12.34)"));
        // The expected text is built with the default locale, whose decimal sign may not be a
        // point, so the test does not depend on the machine's settings.
        QCOMPARE(total(QStringLiteral("03")), QLocale().toString(12.34));
        // The first statement was let go when the events ran, so this run had to prepare it a
        // second time.
        QCOMPARE(sqlds.prepareCount(), 2);
    }
};

// The class with Q_OBJECT is defined in this source file, not in a header, so its generated moc
// code has to be included after it.
FIXTURE_TEST_MAIN_WITH(QGuiApplication, TestConnection)
#include "tst_connection.moc"
