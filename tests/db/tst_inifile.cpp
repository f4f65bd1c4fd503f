// The definitions files' reader.
#include <QCoreApplication>
#include <QTest>

#include "tests/fixture/Fixture.h"
#include "toolkit/db/IniFile.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>

#if defined(Q_OS_WIN)
#include <windows.h>
#endif

using namespace toolkit;

// Checks IniFile from two sides: parse is given bytes in memory, load is given files written under
// the fixture's temp root, and the values, section lines or statuses that come back are compared.
// A slot whose name ends in _data fills the rows, and Qt Test runs the slot of the same name once
// per row, fetching the columns by name. Each slot makes its own IniFile, and the files have
// different names, so the slots do not depend on one another's results.
class TestIniFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void valuesArriveAsWritten_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("windows path") << QByteArray("[Halvane]\nDatabase=C:\\data\\acc.fdb\n") << "Database" << "C:\\data\\acc.fdb";
        // The blanks around the equals sign and at the line's end are dropped, while the colon and
        // slashes stay in the value.
        QTest::newRow("server path") << QByteArray("[Halvane]\nDatabase = 10.0.0.5/3050:/srv/acc.fdb \n") << "Database" << "10.0.0.5/3050:/srv/acc.fdb";
        // A semicolon inside a value is text; it makes a comment where it starts the line, as in
        // the "comment lines" row.
        QTest::newRow("semicolon kept") << QByteArray("[Halvane]\nPassword=a ;b,c\"d\n") << "Password" << "a ;b,c\"d";
        // The first equals sign splits the line: "Password==x=" gives the key Password and the
        // value "=x=".
        QTest::newRow("equals in value") << QByteArray("[Halvane]\nPassword==x=\n") << "Password" << "=x=";
        // A mark left in front of the bracket would hide the section header. The key is asked for
        // in lower case, so this row also holds lookup to ignoring case.
        QTest::newRow("crlf and bom") << QByteArray("\xEF\xBB\xBF[Halvane]\r\nUser_Name=SYSDBA\r\n") << "user_name" << "SYSDBA";
        QTest::newRow("section case") << QByteArray("[HALVANE]\nDriverName=Interbase\n") << "DriverName" << "Interbase";
        QTest::newRow("first of duplicates") << QByteArray("[Halvane]\nDatabase=a\nDatabase=b\n") << "Database" << "a";
        QTest::newRow("comment lines") << QByteArray("[Halvane]\n;Database=x\n#Database=y\nDatabase=z\n") << "Database" << "z";
        QTest::newRow("chinese") << QByteArray("[Halvane]\nDatabase=/資料/帳務.fdb\n") << "Database" << "/資料/帳務.fdb";
        QTest::newRow("long line") << (QByteArray("[Halvane]\nDatabase=") + QByteArray(5000, 'x') + "\n") << "Database" << QString(5000, QLatin1Char('x'));
        QTest::newRow("empty value") << QByteArray("[Halvane]\nServerCharSet=\n") << "ServerCharSet" << "";
        // QCOMPARE takes a null QString and an empty one as equal, so this row and the one above
        // do not tell a missing key from an empty value.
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
        // The section comes twice and its lines are joined: three from the first block, none from
        // the line without an equals sign, and Extra from the second, which makes four with Extra
        // at index 3.
        const IniFile ini = IniFile::parse("[Interbase]\nB=1\n[Halvane]\nDriverName=Interbase\nDatabase=x\nRoleName=RoleName\n"
                                           "garbage line\n[Halvane]\nExtra=1\n");
        const NameValueList lines = ini.section(QStringLiteral("halvane"));
        QCOMPARE(int(lines.size()), 4);
        QCOMPARE(lines[0].first, QStringLiteral("DriverName"));
        QCOMPARE(lines[2].second, QStringLiteral("RoleName"));
        QCOMPARE(lines[3].first, QStringLiteral("Extra"));
        // A repeated section is named once, at its first place, in the file's spelling although
        // the lookup above used lower case.
        QCOMPARE(ini.sectionNames(), QStringList({QStringLiteral("Interbase"), QStringLiteral("Halvane")}));
    }

    void garbageParsesToNothingWithoutHarm()
    {
        QByteArray junk;
        // 7919 is odd, so each run of 256 bytes holds every byte value once, zero, line feed,
        // brackets and equals sign among them. What the lookup returns is not compared; the calls
        // have to come back.
        for (int i = 0; i < 65536; ++i)
            junk.append(char((i * 7919) & 0xFF));
        const IniFile ini = IniFile::parse(junk);
        Q_UNUSED(ini.section(QStringLiteral("Halvane")));
        QVERIFY(IniFile::parse(QByteArray()).sectionNames().isEmpty());
        // Brackets without their partner, and lines with nothing before the equals sign.
        QVERIFY(IniFile::parse(QByteArray("[\n]\n[=\n=]\n")).section(QStringLiteral("Halvane")).empty());
    }

    // As the editors of Windows save them: Notepad's "Unicode" (UTF-16, little endian, with a
    // byte-order mark) and "Unicode big endian", UTF-8 with and without a mark.
    void encodingsThatEditorsSave_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QString text = QStringLiteral("[Halvane]\r\nDatabase=C:\\資料\\帳務 2024.fdb\r\nUser_Name=會計\r\n");
        // These encoders write no byte-order mark by default, so the rows put it in front by hand.
        QStringEncoder le(QStringEncoder::Utf16LE);
        QStringEncoder be(QStringEncoder::Utf16BE);
        QTest::newRow("UTF-16 little endian") << QByteArray("\xFF\xFE") + QByteArray(le(text));
        QTest::newRow("UTF-16 big endian") << QByteArray("\xFE\xFF") + QByteArray(be(text));
        QTest::newRow("UTF-8 with a mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        QTest::newRow("UTF-8") << text.toUtf8();
    }

    void encodingsThatEditorsSave()
    {
        QFETCH(QByteArray, bytes);
        const QString path = fixture::tempRoot() + QStringLiteral("/encoded.ini");
        // The rows share one path: Truncate drops the previous row's bytes, and close flushes the
        // new ones before load reads them.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        IniFile ini;
        QCOMPARE(IniFile::load(path, ini), IniFile::Status::Ok);
        QCOMPARE(ini.value(QStringLiteral("Halvane"), QStringLiteral("Database")), QStringLiteral("C:\\資料\\帳務 2024.fdb"));
        QCOMPARE(ini.value(QStringLiteral("Halvane"), QStringLiteral("User_Name")), QStringLiteral("會計"));
    }

    // What is no text in any of those is said to be so, not read as a file without the section.
    void filesThatAreNotText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QStringEncoder le(QStringEncoder::Utf16LE);
        const QByteArray utf16 = le(QStringLiteral("[Halvane]\r\nDriverName=Interbase\r\n"));
        QByteArray binary;
        for (int i = 0; i < 4096; ++i)
            binary.append(char((i * 131) & 0xFF));
        QTest::newRow("binary") << binary;
        // ASCII text in UTF-16 is also valid UTF-8 with a zero after each character, so a check
        // for malformed UTF-8 alone would accept this row.
        QTest::newRow("UTF-16 without its mark") << utf16;
        // Without its last byte the text ends in half a 16-bit unit.
        QTest::newRow("UTF-16 cut in a character") << QByteArray("\xFF\xFE") + utf16.left(utf16.size() - 1);
        // 0xC3 opens a two-byte sequence that 0x28 cannot finish. The mark has already said UTF-8.
        QTest::newRow("UTF-8 mark, then no UTF-8") << QByteArray("\xEF\xBB\xBF[Halvane]\nDatabase=\xC3\x28\n");
    }

    void filesThatAreNotText()
    {
        QFETCH(QByteArray, bytes);
        const QString path = fixture::tempRoot() + QStringLiteral("/not-text.ini");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        IniFile ini;
        QCOMPARE(IniFile::load(path, ini), IniFile::Status::NotText);
        QVERIFY(ini.sectionNames().isEmpty());
    }

    // No mark and no UTF-8: an old file in the system's code page, which on Windows is ANSI and
    // must spell the bytes; elsewhere the code page is UTF-8, so such a file is no text.
    void codePageText()
    {
        // 0xE9 opens a three-byte sequence in UTF-8 and a dot cannot continue it. The dot also
        // ends the hex escape in the literal; a hex digit there would be read as part of it.
        const QByteArray bytes("[Halvane]\r\nDatabase=C:\\caf\xE9.fdb\r\n");
        const QString path = fixture::tempRoot() + QStringLiteral("/ansi.ini");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        IniFile ini;
#if defined(Q_OS_WIN)
        const QString ansi = QString::fromLocal8Bit(bytes);
        if (ansi.contains(QChar(0xFFFD)) || GetACP() == CP_UTF8)
            QSKIP("this code page does not spell 0xE9");
        QCOMPARE(IniFile::load(path, ini), IniFile::Status::Ok);
        // The expected value is all that follows the text's first equals sign, less the line end,
        // so it holds for whichever code page the system has.
        QCOMPARE(ini.value(QStringLiteral("Halvane"), QStringLiteral("Database")), ansi.section(QLatin1Char('='), 1).trimmed());
#else
        QCOMPARE(IniFile::load(path, ini), IniFile::Status::NotText);
#endif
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
        // One byte over the limit, set by resizing without writing content; a file of exactly
        // MaxSize is not tried.
        big.resize(IniFile::MaxSize + 1);
        big.close();
        QCOMPARE(IniFile::load(big.fileName(), ini), IniFile::Status::TooLarge);
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it.
FIXTURE_TEST_MAIN_WITH(QCoreApplication, TestIniFile)
#include "tst_inifile.moc"
