// The definitions files' reader.
#include <QCoreApplication>
#include <QTest>

#include "tests/fixture/Fixture.h"
#include "toolkit/db/IniFile.h"

#include <QDir>
#include <QFile>

using namespace toolkit;

class TestIniFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void valuesArriveAsWritten_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("windows path") << QByteArray("[Halvane]\nDatabase=C:\\data\\acc.fdb\n") << "Database" << "C:\\data\\acc.fdb";
        // Blanks around the equals sign and at the line's end are dropped.
        QTest::newRow("server path") << QByteArray("[Halvane]\nDatabase = 10.0.0.5/3050:/srv/acc.fdb \n") << "Database" << "10.0.0.5/3050:/srv/acc.fdb";
        // A semicolon starts a comment only at the head of a line, as in the "comment lines" row;
        // after the equals sign it belongs to the value.
        QTest::newRow("semicolon kept") << QByteArray("[Halvane]\nPassword=a ;b,c\"d\n") << "Password" << "a ;b,c\"d";
        // The first equals sign splits the line, so the value keeps the other two.
        QTest::newRow("equals in value") << QByteArray("[Halvane]\nPassword==x=\n") << "Password" << "=x=";
        // The three leading bytes are a UTF-8 byte order mark; taken as text, it would stand
        // before the section's bracket. The lower-case key also shows that keys match whatever
        // their case.
        QTest::newRow("crlf and bom") << QByteArray("\xEF\xBB\xBF[Halvane]\r\nUser_Name=SYSDBA\r\n") << "user_name" << "SYSDBA";
        QTest::newRow("section case") << QByteArray("[HALVANE]\nDriverName=Interbase\n") << "DriverName" << "Interbase";
        QTest::newRow("first of duplicates") << QByteArray("[Halvane]\nDatabase=a\nDatabase=b\n") << "Database" << "a";
        QTest::newRow("comment lines") << QByteArray("[Halvane]\n;Database=x\n#Database=y\nDatabase=z\n") << "Database" << "z";
        QTest::newRow("chinese") << QByteArray("[Halvane]\nDatabase=/資料/帳務.fdb\n") << "Database" << "/資料/帳務.fdb";
        QTest::newRow("long line") << (QByteArray("[Halvane]\nDatabase=") + QByteArray(5000, 'x') + "\n") << "Database" << QString(5000, QLatin1Char('x'));
        QTest::newRow("empty value") << QByteArray("[Halvane]\nServerCharSet=\n") << "ServerCharSet" << "";
        // The key is there, but in another section, and must not be found from Halvane. A null
        // QString compares equal to an empty one, so either answer passes.
        QTest::newRow("missing") << QByteArray("[Other]\nDatabase=x\n") << "Database" << QString();
    }

    void valuesArriveAsWritten()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const IniFile ini = IniFile::parse(text);
        QCOMPARE(ini.value(QStringLiteral("Halvane"), key), value);
    }

    void sectionKeepsItsLinesInOrder()
    {
        // Halvane comes twice and both blocks count as one section: three lines from the first and
        // one from the second make 4, as the line without an equals sign is dropped.
        const IniFile ini = IniFile::parse("[Interbase]\nB=1\n[Halvane]\nDriverName=Interbase\nDatabase=x\nRoleName=RoleName\n"
                                           "garbage line\n[Halvane]\nExtra=1\n");
        const NameValueList lines = ini.section(QStringLiteral("halvane"));
        QCOMPARE(int(lines.size()), 4);
        QCOMPARE(lines[0].first, QStringLiteral("DriverName"));
        QCOMPARE(lines[2].second, QStringLiteral("RoleName"));
        QCOMPARE(lines[3].first, QStringLiteral("Extra"));
        // A repeated section is listed once, at the place where it first appeared.
        QCOMPARE(ini.sectionNames(), QStringList({QStringLiteral("Interbase"), QStringLiteral("Halvane")}));
    }

    void garbageParsesToNothingWithoutHarm()
    {
        QByteArray junk;
        for (int i = 0; i < 65536; ++i)
            junk.append(char((i * 7919) & 0xFF));
        const IniFile ini = IniFile::parse(junk);
        Q_UNUSED(ini.section(QStringLiteral("Halvane")));
        QVERIFY(IniFile::parse(QByteArray()).sectionNames().isEmpty());
        QVERIFY(IniFile::parse(QByteArray("[\n]\n[=\n=]\n")).section(QStringLiteral("Halvane")).empty());
    }

    void filesThatCannotBeRead()
    {
        const QString dir = fixture::tempRoot();
        IniFile ini;
        QCOMPARE(IniFile::load(dir + QStringLiteral("/none.ini"), ini), IniFile::Status::NotFound);
        QCOMPARE(IniFile::load(QString(), ini), IniFile::Status::NotFound);
        QCOMPARE(IniFile::load(dir, ini), IniFile::Status::NotAFile);
        QFile big(dir + QStringLiteral("/big.ini"));
        QVERIFY(big.open(QIODevice::WriteOnly));
        // Sets the length without writing any content; one byte over the limit is the smallest
        // size to be refused.
        big.resize(IniFile::MaxSize + 1);
        big.close();
        QCOMPARE(IniFile::load(big.fileName(), ini), IniFile::Status::TooLarge);
    }
};

FIXTURE_TEST_MAIN_WITH(QCoreApplication, TestIniFile)
#include "tst_inifile.moc"
