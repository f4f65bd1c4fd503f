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

namespace {

const QString kKey = QStringLiteral("HKCU\\Software\\Vantrel\\Connections");

// As a site sets it: reg.exe, Windows' own tool.
bool reg(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("reg"), args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void setRegistry(const QString& name, const QString& value)
{
    QVERIFY(reg({QStringLiteral("add"), kKey, QStringLiteral("/v"), name, QStringLiteral("/t"), QStringLiteral("REG_SZ"),
                 QStringLiteral("/d"), value, QStringLiteral("/f")}));
}

void clearRegistry()
{
    reg({QStringLiteral("delete"), kKey, QStringLiteral("/f")});
}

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

class TestWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { clearRegistry(); }
    void cleanupTestCase() { clearRegistry(); }

    void definitionsBesideTheProgramAreNamedAsWindowsNamesThem()
    {
        TDataModPub module;
        const QString expected = QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QStringLiteral("/dbxconnections.ini"));
        QVERIFY2(QRegularExpression(QStringLiteral("^[A-Z]:\\\\[^/]+$")).match(expected).hasMatch(), qPrintable(expected));
        QCOMPARE(openError(module.SQLConnection1), QStringLiteral("Driver/Connection Registry File '%1' not found").arg(expected));
    }

    void theRegistryNamesTheFilesAndTheSystemFindsTheClient_data()
    {
        QTest::addColumn<QString>("vendorLib");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no client installed") << "fbclient.dll" << "Unable to Load fbclient.dll";
        QTest::newRow("no client under its old name") << "gds32.dll" << "Unable to Load gds32.dll";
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
        QCOMPARE(QDir::toNativeSeparators(module.SQLConnection1->connectionsFile()), conn);
        QCOMPARE(QDir::toNativeSeparators(module.SQLConnection1->driversFile()), drv);
        QCOMPARE(openError(module.SQLConnection1), expected);
        // Nothing was left half open: the next try says the same.
        QCOMPARE(openError(module.SQLConnection1), expected);
    }

    void aRegistryValueNamingNoFileIsNamedInTheError()
    {
        const QString missing = QStringLiteral("D:\\nowhere\\dbxconnections.ini");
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
        QTest::newRow("server and drive path") << "dbhost:C:\\Data\\ACC.FDB" << false;
        QTest::newRow("server, port and drive path") << "dbhost/3050:C:\\Data\\ACC.FDB" << false;
        QTest::newRow("share") << "\\\\fileserver\\acc\\ACC.FDB" << false;
        QTest::newRow("protocol") << "inet://dbhost/C:\\Data\\ACC.FDB" << false;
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
        QTest::newRow("zeros") << QByteArray(8192, '\0');
        QTest::newRow("text") << QByteArray("[Halvane]\r\nDatabase=C:\\ACC.FDB\r\n");
        QTest::newRow("empty") << QByteArray();
    }

    void filesThatAreNoDatabaseAreNamed()
    {
        QFETCH(QByteArray, content);
        const QString path = fixture::tempRoot() + QStringLiteral("/帳務.fdb");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        QCOMPARE(toolkit::DatabaseFile::problem(path), QStringLiteral("「%1」不是資料庫檔案").arg(QDir::toNativeSeparators(path)));
    }
};

FIXTURE_TEST_MAIN(TestWindows)
#include "tst_windows.moc"
