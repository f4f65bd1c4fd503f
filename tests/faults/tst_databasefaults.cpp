// The database failing under an open dialog: the server going away in the middle of a press, and the
// database file moved, removed or replaced by something unreadable, before the first press (not yet
// connected) and after one (connected). The dialog reports it, stays usable, and never shows figures
// that are not in the database.
#include <QApplication>
#include <QTest>

#include "tests/analysis/FormHarness.h"
#include "tests/fixture/Fixture.h"

#include "toolkit/chart/BarSeries.h"
#include "toolkit/db/Format.h"
#include "toolkit/skin/SkinButton.h"
#include "toolkit/skin/SkinButtonEdit.h"
#include "toolkit/skin/SkinEdit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using fixture::TestDatabase;

namespace {

// Two accounts with an amount in every month of 2030, different from each other in every month.
double amountOf(const QString& code, int month)
{
    return code == QLatin1String("T301") ? month * 100 + month / 100.0 : -(month * 10 + 0.5);
}

QString amountRows()
{
    QString sql;
    for (const char* code : {"T301", "T302"})
        for (int m = 1; m <= 12; ++m)
            sql += QStringLiteral("insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('2030', '%1', '%2', %3);\n")
                       .arg(m, 2, 10, QLatin1Char('0'))
                       .arg(QLatin1String(code))
                       .arg(amountOf(QLatin1String(code), m), 0, 'f', 2);
    return sql;
}

QString monthText(int month)
{
    return QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
}

// The grid as the harness reads it when every month holds the account's figure.
QStringList rightFigures(const QString& code)
{
    QStringList out;
    for (int m = 1; m <= 12; ++m)
        out << monthText(m) + QLatin1Char('=') + toolkit::floatToStr(amountOf(code, m));
    return out;
}


using harness::press;

// After a press that failed part-way: the months before the failure hold the new figures, the
// rest what they held before, and there is one bar per month done. Anything else is a wrong figure.
bool stoppedPartWay(const TFormVantrel* form, const QStringList& before, const QStringList& now, QString* why)
{
    const QStringList grid = harness::gridAmounts(form);
    const int done = form->Series1->count();
    const QStringList expected = now.mid(0, done) + before.mid(done);
    if (grid == expected)
        return true;
    *why = QStringLiteral("bars %1, grid %2").arg(done).arg(grid.join(QLatin1Char(' ')));
    return false;
}

} // namespace

class TestDatabaseFaults : public QObject {
    Q_OBJECT

    QString m_serverDir;
    fixture::Server m_server;
    bool m_serverUp = false;
    int m_serial = 0;

    std::unique_ptr<TestDatabase> makeDatabase(const QString& where)
    {
        const QString name = QStringLiteral("faults-%1").arg(++m_serial);
        auto db = where == QLatin1String("server") ? TestDatabase::createOn(m_server, name) : TestDatabase::create(name);
        if (!db)
            return nullptr;
        db->executeFile(fixture::sourceDir() + QStringLiteral("/sampledb/schema.sql"));
        db->execute(amountRows());
        return db;
    }

    bool serverCommand(const char* command)
    {
        const bool ok = fixture::serverCommand(QLatin1String(command), m_serverDir);
        if (ok)
            m_serverUp = qstrcmp(command, "kill") != 0;
        return ok;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_serverDir = fixture::tempRoot() + QStringLiteral("/own-server");
        QVERIFY(fixture::serverCommand(QStringLiteral("start"), m_serverDir));
        m_serverUp = true;
        m_server = fixture::serverIn(m_serverDir);
        QVERIFY(m_server.available);
    }

    // A case that failed with the server down leaves it down: the next one needs it.
    void init()
    {
        if (!m_serverUp)
            QVERIFY(serverCommand("resume"));
    }

    void cleanupTestCase()
    {
        fixture::serverCommand(QStringLiteral("stop"), m_serverDir);
    }

    void killedInTheMiddleOfAPress_data()
    {
        QTest::addColumn<int>("pressesWhileGone");
        QTest::newRow("back before the next press") << 0;
        QTest::newRow("still gone for two presses") << 2;
    }

    void killedInTheMiddleOfAPress()
    {
        QFETCH(int, pressesWhileGone);
        auto db = makeDatabase(QStringLiteral("server"));
        QVERIFY(db);
        fixture::useDatabase(*db);
        harness::ErrorBoxes errors;
        harness::Form form;
        press(form.get(), QStringLiteral("2030"), QStringLiteral("T302"));
        QCOMPARE(errors.messages(), QStringList());
        const QStringList before = harness::gridAmounts(form.get());
        QCOMPARE(before, rightFigures(QStringLiteral("T302")));

        // The server goes away once the third month's bar is drawn.
        bool killed = false;
        const auto killer = connect(form->Series1, &toolkit::BarSeries::changed, this, [&] {
            if (!killed && form->Series1->count() == 3)
                killed = serverCommand("kill");
        });
        press(form.get(), QStringLiteral("2030"), QStringLiteral("T301"));
        disconnect(killer);
        QVERIFY(killed);
        QCOMPARE(errors.messages().size(), 1);
        QVERIFY(!errors.messages()[0].isEmpty());
        QVERIFY(form->isVisible());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QCOMPARE(form->Series1->count(), 3);
        QCOMPARE(harness::gridAmounts(form.get()), rightFigures(QStringLiteral("T301")).mid(0, 3) + before.mid(3));

        // Each press while it stays away says so and comes back; none leaves a figure behind.
        const QStringList afterFailure = harness::gridAmounts(form.get());
        for (int i = 0; i < pressesWhileGone; ++i) {
            press(form.get(), QStringLiteral("2030"), QStringLiteral("T301"));
            QCOMPARE(errors.messages().size(), 2 + i);
            QCOMPARE(form->Series1->count(), 0);
            QCOMPARE(harness::gridAmounts(form.get()), afterFailure);
            QVERIFY(form->isVisible());
        }

        QVERIFY(serverCommand("resume"));
        press(form.get(), QStringLiteral("2030"), QStringLiteral("T301"));
        QCOMPARE(errors.messages().size(), 1 + pressesWhileGone);
        QCOMPARE(harness::gridAmounts(form.get()), rightFigures(QStringLiteral("T301")));
        QCOMPARE(form->Series1->count(), 12);
    }

    // Random bytes in the index page of ACC_MAST make Firebird's engine crash on the month
    // statement (isql crashes the same way): embedded, the engine runs inside the host and takes it
    // down, which nothing inside the process can prevent (README). On a server the same fault ends
    // the server's process, never the host: the dialog says so and stays usable.
    void aDamagedIndexPageEndsOnlyTheServer()
    {
        auto db = makeDatabase(QStringLiteral("server"));
        QVERIFY(db);
        const QString relation = db->run(QStringLiteral("select rdb$relation_id from rdb$relations where rdb$relation_name = 'ACC_MAST'"));
        static const QRegularExpression number(QStringLiteral("\\b(\\d+)\\s*$"));
        const QRegularExpressionMatch m = number.match(relation.trimmed());
        QVERIFY2(m.hasMatch(), qPrintable(relation));
        const int relationId = m.captured(1).toInt();
        fixture::useDatabase(*db);

        // The server lets go of the file while it is damaged.
        QVERIFY(serverCommand("kill"));
        const QString path = db->localPath();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray good = file.readAll();
        file.close();
        QByteArray bad = good;
        const int pageSize = quint8(good[16]) | (quint8(good[17]) << 8);
        int page = -1;
        for (int p = 0; p < good.size() / pageSize && page < 0; ++p) {
            const char* h = good.constData() + qsizetype(p) * pageSize;
            // An index page (type 7) of the relation, at level 0: the leaf.
            if (h[0] == 7 && (quint8(h[28]) | (quint8(h[29]) << 8)) == relationId && h[33] == 0)
                page = p;
        }
        QVERIFY(page > 0);
        quint32 x = 3; // xorshift32: the same bytes every time
        for (int k = 0; k < 400; ++k) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            bad[qsizetype(page) * pageSize + 34 + k] = char(x & 0xFF);
        }
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bad) == bad.size());
        file.close();
        QVERIFY(serverCommand("resume"));

        harness::ErrorBoxes errors;
        harness::Form form;
        press(form.get(), QStringLiteral("2030"), QStringLiteral("T301"));
        QCOMPARE(errors.messages(), QStringList{QStringLiteral("Error reading data from the connection.")});
        QVERIFY(form->isVisible());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QCOMPARE(harness::gridAmounts(form.get()), harness::zeroMonths());
        m_serverUp = false; // the engine took the server with it

        // The file put right and the server back: the same dialog works.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(good) == good.size());
        file.close();
        QVERIFY(serverCommand("resume"));
        errors.clear();
        press(form.get(), QStringLiteral("2030"), QStringLiteral("T301"));
        QCOMPARE(errors.messages(), QStringList());
        QCOMPARE(harness::gridAmounts(form.get()), rightFigures(QStringLiteral("T301")));
    }

    void databaseFileGoesAway_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("connected"); // a press ran before the fault
        for (const char* where : {"embedded", "server"}) {
            const QString w = QLatin1String(where);
            QTest::addRow("%s, moved away, not yet connected", where) << w << "moved" << false;
            QTest::addRow("%s, a folder in its place, not yet connected", where) << w << "folder" << false;
            QTest::addRow("%s, /proc/self/mem in its place, not yet connected", where) << w << "procmem" << false;
            QTest::addRow("%s, removed, connected", where) << w << "removed" << true;
            QTest::addRow("%s, a folder in its place, connected", where) << w << "folder" << true;
        }
    }

    // Tests run as root, whom permission bits do not stop: "unreadable" is a path that opens but
    // cannot be read (a folder, /proc/self/mem).
    void databaseFileGoesAway()
    {
        QFETCH(QString, where);
        QFETCH(QString, fault);
        QFETCH(bool, connected);
        auto db = makeDatabase(where);
        QVERIFY(db);
        fixture::useDatabase(*db);
        const QString path = db->localPath();
        // Moved: the same file comes back. Otherwise a copy taken before anything attached does.
        const QString kept = path + (fault == QLatin1String("moved") ? QStringLiteral(".away") : QStringLiteral(".kept"));
        if (fault != QLatin1String("moved"))
            QVERIFY(QFile::copy(path, kept));
        const auto putBack = [&] {
            const QFileInfo there(path);
            if (there.isSymLink() || there.isFile())
                QFile::remove(path);
            else if (there.isDir())
                QDir().rmdir(path);
            if (QFileInfo::exists(path) && !QFileInfo(path).isDir())
                fixture::removeLink(path); // a Unix link, which Wine does not remove
            return QFile::rename(kept, path);
        };

        harness::ErrorBoxes errors;
        {
            harness::Form form;
            if (connected) {
                press(form.get(), QStringLiteral("2030"), QStringLiteral("T302"));
                QCOMPARE(errors.messages(), QStringList());
            }
            const QStringList before = harness::gridAmounts(form.get());
            QCOMPARE(before, connected ? rightFigures(QStringLiteral("T302")) : harness::zeroMonths());

            QVERIFY(fault == QLatin1String("moved") ? QFile::rename(path, kept) : QFile::remove(path));
            if (fault == QLatin1String("folder"))
                QVERIFY(QDir().mkdir(path));
            else if (fault == QLatin1String("procmem"))
                QVERIFY(fixture::symlink(QStringLiteral("/proc/self/mem"), path));

            press(form.get(), QStringLiteral("2030"), QStringLiteral("T301"));
            QVERIFY(form->isVisible());
            QCOMPARE(QApplication::overrideCursor(), nullptr);
            if (!connected) {
                // Nothing to read from: the first statement fails and says about which file.
                // (The engine names /proc/self/mem by the process's number.)
                QCOMPARE(errors.messages().size(), 1);
                const QString message = errors.messages()[0];
                const QString named = fault == QLatin1String("procmem") ? QStringLiteral("/mem\"") : QFileInfo(path).fileName();
                const QString operation = fault == QLatin1String("moved") ? QStringLiteral("\"open\"") : QStringLiteral("\"read\"");
                QVERIFY2(message.contains(named) && message.contains(operation), qPrintable(message));
                QCOMPARE(form->Series1->count(), 0);
                QCOMPARE(harness::gridAmounts(form.get()), before);
            } else if (errors.messages().isEmpty()) {
                // The engine still holds the file it opened.
                QCOMPARE(harness::gridAmounts(form.get()), rightFigures(QStringLiteral("T301")));
            } else {
                QString why;
                QVERIFY2(stoppedPartWay(form.get(), before, rightFigures(QStringLiteral("T301")), &why), qPrintable(why));
            }

            QVERIFY(putBack());
            if (!connected) {
                // The next press attaches again and finds the file.
                errors.clear();
                press(form.get(), QStringLiteral("2030"), QStringLiteral("T301"));
                QCOMPARE(errors.messages(), QStringList());
                QCOMPARE(harness::gridAmounts(form.get()), rightFigures(QStringLiteral("T301")));
            }
        }
        // A fresh dialog over the file put back works.
        errors.clear();
        harness::Form again;
        press(again.get(), QStringLiteral("2030"), QStringLiteral("T302"));
        QCOMPARE(errors.messages(), QStringList());
        QCOMPARE(harness::gridAmounts(again.get()), rightFigures(QStringLiteral("T302")));
        QCOMPARE(again->Series1->count(), 12);
    }
};

FIXTURE_TEST_MAIN(TestDatabaseFaults)
#include "tst_databasefaults.moc"
