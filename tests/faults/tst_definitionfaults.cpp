// Definitions files that cannot be used, met through the dialog: the query button reports them, the
// dialog stays open, and once the file is put right the dialog (or, when the lines were already
// read, the next dialog) works.
#include <QApplication>
#include <QTest>
#include <QStringEncoder>

#include "tests/analysis/FormHarness.h"
#include "tests/fixture/Fixture.h"

#include "toolkit/chart/BarSeries.h"
#include "toolkit/db/IniFile.h"
#include "toolkit/skin/SkinButton.h"
#include "toolkit/skin/SkinButtonEdit.h"
#include "toolkit/skin/SkinEdit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

using fixture::TestDatabase;

namespace {

// A Database value naming a file that is not there, which the server names in its error. (Windows'
// client reaches files only through a server.)
QByteArray missingDatabase(const char* name)
{
    const QByteArray path = "/nonexistent/" + QByteArray(name) + ".fdb";
#if defined(Q_OS_WIN)
    return fixture::server().databaseName(QString::fromLatin1(path)).toUtf8();
#else
    return path;
#endif
}

// True when the whole array was accepted: a failed open or a short write both give false. The file
// closes on return, so the text is complete before a dialog reads it.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Puts the good file back in place of whatever stands at path.
bool putRight(const QString& path, const QByteArray& good)
{
    // isDir() and exists() follow links, hence the isSymLink() tests: a link to a folder must go
    // through remove(), not rmdir(), and a link whose target is gone counts as not existing
    // although its name is still taken.
    const QFileInfo there(path);
    if (there.isDir() && !there.isSymLink())
        QDir().rmdir(path);
    else if (there.exists() || there.isSymLink())
        QFile::remove(path);
    if (QFileInfo::exists(path))
        fixture::removeLink(path); // a Unix link, which Wine does not remove
    // Writing comes after the removal on purpose. Opening a leftover FIFO for writing would block
    // with no reader, and writing through a leftover link would go to the link's target.
    return writeAll(path, good);
}

// Repeatable bytes rather than random ones, so a failure can be run again. The factor is odd, so a
// run of 256 holds each byte value once, and i >> 8 shifts the next run by one. The output starts
// 00 EF DE: 7919 is 0x1EEF, and twice that is 0x3DDE.
QByteArray garbage(int size)
{
    QByteArray out;
    out.reserve(size);
    for (int i = 0; i < size; ++i)
        out.append(char((i * 7919 + (i >> 8)) & 0xFF));
    return out;
}

// The good file with one line replaced (or dropped when value is null), or a line added first.
QByteArray edited(const QByteArray& good, const QByteArray& key, const QByteArray& value)
{
    // The '=' is part of the comparison, so a longer key that merely starts with this one is left
    // alone. A dropped line stays as an empty line, and the last newline survives because split()
    // yields an empty last piece that join() puts back.
    QList<QByteArray> lines = good.split('\n');
    for (QByteArray& l : lines)
        if (l.startsWith(QByteArray(key + '=')))
            l = value.isNull() ? QByteArray() : key + '=' + value;
    return lines.join('\n');
}

QByteArray withFirst(const QByteArray& good, const QByteArray& line)
{
    // Puts the line directly below the section line, ahead of the section's own keys. For
    // "[Halvane]\nDatabase=..." the newline is at 9, so the cut is at 10. Without a newline
    // indexOf() gives -1, the cut is 0 and the line would come before everything.
    const qsizetype header = good.indexOf('\n') + 1;
    return good.left(header) + line + '\n' + good.mid(header);
}

QByteArray withLast(const QByteArray& good, const QByteArray& line)
{
    // Needs good to end in a newline, or the added line would run on from the last one. The line
    // lands in whichever section comes last.
    return good + line + '\n';
}

} // namespace

// Each row spoils one of the two definitions files, presses the query button, and compares the
// error boxes, the chart and the grid. It then restores the file and presses again, in the same
// dialog and, where that one keeps its old lines, in a new one.
class TestDefinitionFaults : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;

private Q_SLOTS:
    void initTestCase()
    {
        // One database serves all rows: they change the files that lead to it, not its contents.
        m_db = TestDatabase::create(QStringLiteral("definitions"));
        QVERIFY(m_db);
        m_db->executeFile(fixture::sourceDir() + QStringLiteral("/sampledb/schema.sql"));
        harness::addYearOfTotals(*m_db);
    }

    // Qt Test calls this after every row, including one that left early through a failed check, so
    // the reset does not depend on the test reaching its end.
    void cleanup() { fixture::setDefinitionsOverride(QString(), QString()); }

    void badDefinitionsFile_data()
    {
        QTest::addColumn<QString>("which");  // "conn" or "drv"
        QTest::addColumn<QString>("what");   // missing, folder, fifo, procmem, or a change of the good text
        QTest::addColumn<QString>("message"); // exact, %1 the file as shown; "*text": contains text; "": it works
        QTest::addColumn<bool>("readAgain");  // the file is read again by the next press of the same dialog

        const QString notFound = QStringLiteral("Driver/Connection Registry File '%1' not found");
        const QString unreadable = QStringLiteral("定義檔「%1」無法讀取");
        const QString tooLarge = QStringLiteral("定義檔「%1」太大，無法讀取");
        const QString notText = QStringLiteral("定義檔「%1」不是文字檔（應為 UTF-8、帶位元組順序記號的 UTF-16 或系統的字碼頁）");
        const QString noDriverName = QStringLiteral("Missing DriverName property");
        const QString noLibrary = QStringLiteral("DLL/Shared Library Name not Set");

        // A file that could not be read leaves nothing loaded: the next press reads it again.
        for (const char* which : {"conn", "drv"}) {
            // The same five failures for either file, ten rows in all. The expected text differs
            // only by the path put in for %1.
            const QString w = QLatin1String(which);
            QTest::addRow("%s missing", which) << w << "missing" << notFound << true;
            QTest::addRow("%s is a folder", which) << w << "folder" << unreadable << true;
            QTest::addRow("%s is a FIFO", which) << w << "fifo" << unreadable << true;
            QTest::addRow("%s opens but cannot be read", which) << w << "procmem" << unreadable << true;
            QTest::addRow("%s several MB", which) << w << "huge" << tooLarge << true;
        }
        // Connection lines are read once per dialog, even when they are of no use; the driver
        // definitions are read at every connect.
        QTest::newRow("conn empty") << "conn" << "empty" << noDriverName << false;
        QTest::newRow("conn section with no lines") << "conn" << "no lines" << noDriverName << false;
        // Refused as a whole, unlike the empty file, so nothing is kept and the next press reads
        // the file again.
        QTest::newRow("conn binary garbage") << "conn" << "garbage" << notText << true;
        // The first of two equal keys counts. The bad Database line is put above the good one, so
        // its file name must appear in the error; the star leaves the rest of the server's wording
        // open.
        QTest::newRow("conn duplicate key, bad first") << "conn" << "duplicate bad first" << "*first-wins.fdb" << false;
        // The same rule from the other side: the bad line is added at the end, loses to the good
        // one, and the query works.
        QTest::newRow("conn duplicate key, good first") << "conn" << "duplicate good first" << "" << false;
        QTest::newRow("conn 100 kB line") << "conn" << "long line" << "" << false;
        // Here the length is in a value that is used. The file itself is accepted, which is why a
        // second press still fails with the old lines.
        QTest::newRow("conn 100 kB Database value") << "conn" << "long Database" << "*length exceeds predefined limit" << false;
        QTest::newRow("conn BOM and CRLF") << "conn" << "bom crlf" << "" << false;
        // The bounds on waits, said in the dialog's language.
        QTest::newRow("conn ConnectTimeout 0") << "conn" << "ConnectTimeout=0"
                                               << QStringLiteral("ConnectTimeout 的值無效：應為 1 到 3600 的秒數") << false;
        QTest::newRow("conn QueryTimeout in words") << "conn" << "QueryTimeout=sixty"
                                                    << QStringLiteral("QueryTimeout 的值無效：應為 1 到 3600 的秒數") << false;
        // Notepad's "Unicode" and "Unicode big endian", which Windows' own profile functions read.
        QTest::newRow("conn UTF-16 little endian") << "conn" << "utf-16le" << "" << false;
        QTest::newRow("conn UTF-16 big endian") << "conn" << "utf-16be" << "" << false;
        // Without the mark, plain letters in UTF-16 are full of zero bytes, and the file is
        // expected to be refused rather than guessed at.
        QTest::newRow("conn UTF-16 without its mark") << "conn" << "utf-16 no mark" << notText << true;
        // All driver rows have readAgain true, even where the file was read without complaint,
        // because a restored file is picked up at the next connect.
        QTest::newRow("drv empty") << "drv" << "empty" << noLibrary << true;
        QTest::newRow("drv section with no lines") << "drv" << "no lines" << noLibrary << true;
        QTest::newRow("drv binary garbage") << "drv" << "garbage" << notText << true;
        QTest::newRow("drv duplicate key, bad first") << "drv" << "duplicate bad first" << "Unable to Load libfirst-wins.so.9" << true;
        QTest::newRow("drv 100 kB line") << "drv" << "long line" << "" << true;
        QTest::newRow("drv BOM and CRLF") << "drv" << "bom crlf" << "" << true;
        QTest::newRow("drv UTF-16 little endian") << "drv" << "utf-16le" << "" << true;
        QTest::newRow("drv UTF-16 big endian") << "drv" << "utf-16be" << "" << true;
    }

    void badDefinitionsFile()
    {
        QFETCH(QString, which);
        QFETCH(QString, what);
        QFETCH(QString, message);
        QFETCH(bool, readAgain);
        const QString dir = fixture::useDatabase(*m_db);
        const bool conn = which == QLatin1String("conn");
        const QString path = dir + (conn ? QStringLiteral("/dbxconnections.ini") : QStringLiteral("/dbxdrivers.ini"));
        // Kept before the file is spoiled: most variants are built from this text, and putRight()
        // writes it back.
        const QByteArray good = fixture::readAll(path);
        QVERIFY(!good.isEmpty());
        const QByteArray section = conn ? QByteArray("[Halvane]") : QByteArray("[Interbase]");

        // Removing the file is all the "missing" row needs, and the other kinds need the name
        // free: mkdir, mkfifo and symlink fail on an existing one.
        QVERIFY(QFile::remove(path));
        if (what == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(path));
        } else if (what == QLatin1String("fifo")) {
#if defined(Q_OS_UNIX)
            // Nobody ever opens the other end, so a reader that simply opened this file would hang
            // the test instead of reporting an error. The mode lets the owner read it, so
            // permissions are not the cause.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#else
            QSKIP("no FIFOs here");
#endif
        } else if (what == QLatin1String("procmem")) {
            // Opening this succeeds, but reading at offset 0 fails because no memory is mapped
            // there, so the error has to come from the read and not from the open.
            QVERIFY(fixture::symlink(QStringLiteral("/proc/self/mem"), path));
        } else if (what != QLatin1String("missing")) {
            QByteArray bad;
            // Turned false by the last branch, so a misspelt word in the data table fails the row
            // instead of testing an unspoiled or empty file.
            bool made = true;
            // The variants keep the good lines wherever they can, so that one thing alone is
            // wrong. "huge" adds a single 5 MB line after them; "no lines" keeps the section line
            // but moves its keys under [Other].
            if (what == QLatin1String("huge"))
                bad = good + ';' + QByteArray(5 * 1024 * 1024, 'x') + '\n';
            else if (what == QLatin1String("empty"))
                bad = QByteArray("");
            else if (what == QLatin1String("no lines"))
                bad = section + "\n\n[Other]\n" + good.mid(good.indexOf('\n') + 1);
            else if (what == QLatin1String("garbage"))
                bad = garbage(64 * 1024);
            else if (what == QLatin1String("duplicate bad first"))
                bad = conn ? withFirst(good, "Database=" + missingDatabase("first-wins"))
                           : withFirst(good, "VendorLib=libfirst-wins.so.9");
            else if (what == QLatin1String("duplicate good first"))
                bad = withLast(good, "Database=" + missingDatabase("second-loses"));
            else if (what == QLatin1String("long line"))
                bad = withFirst(good, "Comment=" + QByteArray(100 * 1024, 'c'));
            else if (what == QLatin1String("long Database"))
                bad = edited(good, "Database", "/nonexistent/" + QByteArray(100 * 1024, 'd') + ".fdb");
            else if (what == QLatin1String("bom crlf"))
                bad = "\xEF\xBB\xBF" + QByteArray(good).replace("\n", "\r\n");
            else if (what.startsWith(QLatin1String("utf-16"))) {
                // The encoder writes no byte-order mark by default, so the marks are added by hand
                // below. "utf-16 no mark" is little endian text with nothing in front.
                QStringEncoder encode(what == QLatin1String("utf-16be") ? QStringEncoder::Utf16BE : QStringEncoder::Utf16LE);
                const QByteArray text = encode(QString::fromUtf8(QByteArray(good).replace("\n", "\r\n")));
                bad = what == QLatin1String("utf-16be") ? "\xFE\xFF" + text
                      : what == QLatin1String("utf-16le") ? "\xFF\xFE" + text
                                                          : text;
            } else if (what.contains(QLatin1Char('=')))
                bad = withLast(good, what.toUtf8());
            else
                made = false;
            QVERIFY2(made, qPrintable(what));
            QVERIFY(writeAll(path, bad));
        }

        // arg() is called only when there is a %1 to fill, as Qt warns about a missing place
        // marker.
        const auto expectedMessage = [&] {
            return message.contains(QLatin1String("%1")) ? message.arg(QDir::toNativeSeparators(path)) : message;
        };
        // A leading star is cut off and the rest searched for: "*first-wins.fdb" accepts a message
        // containing "first-wins.fdb". Otherwise the whole text must match.
        const auto saysIt = [&](const QString& shown) {
            return message.startsWith(QLatin1Char('*')) ? shown.contains(message.mid(1)) : shown == expectedMessage();
        };

        harness::ErrorBoxes errors;
        {
            harness::Form form;
            harness::pressYearOfTotals(form.get());
            QVERIFY(form->isVisible());
            // A wait cursor set for the query must be taken back on failure too.
            QCOMPARE(QApplication::overrideCursor(), nullptr);
            if (message.isEmpty()) {
                QCOMPARE(errors.messages(), QStringList());
                QCOMPARE(harness::gridAmounts(form.get()), harness::yearOfTotals());
                return;
            }
            QCOMPARE(errors.messages().size(), 1);
            // Cut to 300 characters because an error may quote a value of 100 kB.
            QVERIFY2(saysIt(errors.messages()[0]), qPrintable(errors.messages()[0].left(300)));
            // A failed query leaves no half-filled result: no chart points, and a grid of zero
            // months.
            QCOMPARE(form->Series1->count(), 0);
            QCOMPARE(harness::gridAmounts(form.get()), harness::zeroMonths());

            QVERIFY(putRight(path, good));
            // Cleared so that the counts below are those of the second press alone.
            errors.clear();
            harness::pressYearOfTotals(form.get());
            if (readAgain) {
                QCOMPARE(errors.messages(), QStringList());
                QCOMPARE(harness::gridAmounts(form.get()), harness::yearOfTotals());
                return;
            }
            // The lines this dialog read stay its lines: the same error again, nothing else.
            QCOMPARE(errors.messages().size(), 1);
            QVERIFY2(saysIt(errors.messages()[0]), qPrintable(errors.messages()[0].left(300)));
            QCOMPARE(harness::gridAmounts(form.get()), harness::zeroMonths());
        }
        errors.clear();
        // The first dialog is gone by now, closed with the block above, so this one starts with no
        // lines read and must find the restored file.
        harness::Form again;
        harness::pressYearOfTotals(again.get());
        QCOMPARE(errors.messages(), QStringList());
        QCOMPARE(harness::gridAmounts(again.get()), harness::yearOfTotals());
    }
};

FIXTURE_TEST_MAIN(TestDefinitionFaults)
#include "tst_definitionfaults.moc"
