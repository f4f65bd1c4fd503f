// Waits on the server that last: the dialog keeps painting while a statement runs for seconds, Esc
// cancels the statement on the server and the dialog answers at once, closing the frame in the
// middle ends the dialog as soon, and the next action works. The statements are slow by design of
// the fixture: ACC_MAST and ACC_KIND are views whose rows for the accounts S501 (months from 03 on)
// and S99x cost a scan of four million pairs each; every other row is read as from a table.
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include "tests/analysis/FormHarness.h"
#include "tests/fixture/Dialogs.h"
#include "tests/fixture/Fixture.h"
#include "tests/fixture/PaintCount.h"

#include "data/DataModPub.h"
#include "lookup/Getdata.h"
#include "toolkit/chart/BarSeries.h"
#include "toolkit/chart/Chart.h"
#include "toolkit/db/ClientDataSet.h"
#include "toolkit/db/DataSetProvider.h"
#include "toolkit/db/DataSource.h"
#include "toolkit/db/SqlConnection.h"
#include "toolkit/db/SqlDataSet.h"
#include "toolkit/db/SqlQuery.h"
#include "toolkit/db/Error.h"
#include "toolkit/skin/SkinButton.h"
#include "toolkit/skin/SkinButtonEdit.h"
#include "toolkit/skin/SkinEdit.h"
#include "toolkit/skin/SkinStdLabel.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include <functional>

using fixture::TestDatabase;

namespace {

const QString Slow = QStringLiteral("S501");
const QString Quick = QStringLiteral("T301");

// How long a key may take to be answered. The sanitizer build's client is several times slower
// (a cancel of a sorting statement attaches once more), so there the bound is five times longer.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 AnswerMs = 500;
#else
constexpr qint64 AnswerMs = 100;
#endif
// When the key is sent: well inside a statement of about three seconds.
constexpr qint64 KeyAfterMs = 1000;

const char* const Schema = R"(
create table BIG (N integer);
create table MAST_BASE (YY varchar(4) not null, MM varchar(2) not null, ACC_NO varchar(20) not null,
                        R_AMOUNT numeric(18,2));
create index MAST_BASE_KEY on MAST_BASE (ACC_NO, YY, MM);
create view ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) as
  select m.YY, m.MM, m.ACC_NO, m.R_AMOUNT from MAST_BASE m
  where m.ACC_NO <> 'S501' or m.MM < '03'
     or (select count(*) from BIG a, BIG b where a.N + b.N < m.R_AMOUNT - m.R_AMOUNT - 1) = 0;
create table KIND_BASE (ACC_NO varchar(20) not null primary key, ACC_NAME varchar(25), KIND_CODE char(1),
                        KIND_CODE_NAME varchar(10));
create view ACC_KIND (ACC_NO, ACC_NAME, KIND_CODE, KIND_CODE_NAME) as
  select k.ACC_NO, k.ACC_NAME, k.KIND_CODE, k.KIND_CODE_NAME from KIND_BASE k
  where k.ACC_NO not starting with 'S99'
     or (select count(*) from BIG a, BIG b where a.N + b.N < char_length(k.ACC_NO) - 99) = 0;
commit;
set term ^;
execute block as declare i integer = 0; begin
  while (i < 2000) do begin insert into BIG values (:i); i = i + 1; end
end^
set term ;^
)";

QString rows()
{
    QString sql;
    for (int m = 1; m <= 12; ++m) {
        const QString mm = QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
        sql += QStringLiteral("insert into MAST_BASE values ('2030', '%1', 'T301', %2);\n").arg(mm).arg(m * 10);
        for (int i = 0; i < 4; ++i)
            sql += QStringLiteral("insert into MAST_BASE values ('2030', '%1', 'S501', %2);\n").arg(mm).arg(m);
    }
    sql += QStringLiteral("insert into KIND_BASE values ('4101', '銷貨收入', '4', '收入');\n"
                          "insert into KIND_BASE values ('S501', '慢科目', '5', '費用');\n"
                          "insert into KIND_BASE values ('T301', '快科目', '3', '權益');\n");
    for (int i = 1; i <= 4; ++i)
        sql += QStringLiteral("insert into KIND_BASE values ('S99%1', '慢%1', '9', '其他');\n").arg(i);
    return sql;
}

QStringList gridOf(const QList<int>& tens, int months)
{
    QStringList out;
    for (int m = 1; m <= 12; ++m)
        out << QStringLiteral("%1=%2").arg(m, 2, 10, QLatin1Char('0')).arg(m <= months ? tens.at(m - 1) : 7);
    return out;
}

void setEveryMonthTo7(TFormVantrel* form)
{
    for (form->CDS_TMP->first(); !form->CDS_TMP->eof(); form->CDS_TMP->next()) {
        form->CDS_TMP->edit();
        form->CDS_TMP->fieldByName(QStringLiteral("RAMT"))->setAsFloat(7);
        form->CDS_TMP->post();
    }
}

// Runs action with a tick every 40 ms that asks the chart to repaint (as a window system's
// exposures would) until done() says so; *paints gets the chart's paints meanwhile. At KeyAfterMs
// into the wait, key runs once; *answered is the time from then until action returned.
struct Run {
    int paints = 0;
    qint64 answeredMs = -1;
    QString noteDuringWait;
};

Run runWhileWaiting(TFormVantrel* form, const std::function<void()>& action, const std::function<void()>& key,
                    const std::function<bool()>& waiting)
{
    Run r;
    const fixture::PaintCount chart(form->Chart1);
    QElapsedTimer clock;
    QElapsedTimer sinceKey;
    QTimer ticks;
    ticks.setInterval(40);
    QObject::connect(&ticks, &QTimer::timeout, form, [&] {
        form->Chart1->update();
        if (!waiting())
            return;
        if (!clock.isValid())
            clock.start();
        if (!sinceKey.isValid() && clock.elapsed() >= KeyAfterMs) {
            r.paints = chart.count;
            r.noteDuringWait = form->Lb_Progress->text();
            sinceKey.start();
            key();
        }
    });
    ticks.start();
    action();
    if (sinceKey.isValid())
        r.answeredMs = sinceKey.elapsed();
    ticks.stop();
    return r;
}

bool connectionWaiting()
{
    return DataModPub && DataModPub->SQLConnection1->isWaiting();
}

void sendEscape(QWidget* fallback)
{
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : fallback, Qt::Key_Escape);
}

} // namespace

class TestWaits : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    QList<int> m_tens{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};

    // Statements of the database still running on the server, ours or anyone's but the asker's.
    int runningStatements() const
    {
        const QString out = m_db->run(QStringLiteral(
            "set heading off;\nselect 'RUNNING=' || count(*) from MON$STATEMENTS where MON$STATE = 1 "
            "and MON$ATTACHMENT_ID <> current_connection;"));
        const qsizetype at = out.indexOf(QLatin1String("RUNNING="));
        return at < 0 ? -1 : out.mid(at + 8).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
    }

    // The press the user makes afterwards: all twelve months, no error.
    void nextPressWorks(TFormVantrel* form, harness::ErrorBoxes& errors)
    {
        errors.clear();
        harness::press(form, QStringLiteral("2030"), Quick);
        QCOMPARE(errors.messages(), QStringList());
        QCOMPARE(harness::gridAmounts(form), gridOf(m_tens, 12));
        QCOMPARE(form->Series1->count(), 12);
        QCOMPARE(form->Lb_Progress->text(), QString());
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_db = TestDatabase::create(QStringLiteral("waits"), QStringLiteral("UTF8"), TestDatabase::Where::Server);
        QVERIFY(m_db);
        m_db->execute(QString::fromUtf8(Schema) + rows());
    }

    void init() { fixture::useDatabase(*m_db); }

    // Whatever the statement does while it waits, the cancel reaches it: a server sorting for a
    // statement (an unindexed GROUP BY or ORDER BY does all its work before the first row) does not
    // take a cancel sent on the busy attachment, and is told through an attachment of its own.
    void aCancelStopsTheStatementOnTheServer_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("rows as they come") << "select count(*) from BIG a, BIG b where a.N + b.N < -1";
        QTest::newRow("GROUP BY, sorted first") << "select a.N, count(*) from BIG a, BIG b where a.N + b.N < -1 group by a.N";
        QTest::newRow("ORDER BY, sorted first") << "select a.N from BIG a, BIG b where a.N + b.N < -1 order by a.N";
    }

    void aCancelStopsTheStatementOnTheServer()
    {
        QFETCH(QString, sql);
        harness::Form form;
        toolkit::SqlConnection* c = form.module()->SQLConnection1;
        toolkit::SqlQuery q;
        q.setConnection(c);
        q.setSql(QStringLiteral("select 1 from RDB$DATABASE"));
        q.open(); // attached
        q.close();
        q.setSql(sql);
        QElapsedTimer clock;
        QElapsedTimer sinceCancel;
        QTimer tick;
        tick.setInterval(20);
        QObject::connect(&tick, &QTimer::timeout, form.get(), [&] {
            if (!sinceCancel.isValid() && c->isWaiting() && clock.elapsed() >= 300) {
                sinceCancel.start();
                c->cancelWait();
            }
        });
        tick.start();
        clock.start();
        bool cancelled = false;
        try {
            q.open();
        } catch (const toolkit::Cancelled&) {
            cancelled = true;
        }
        tick.stop();
        QVERIFY(cancelled);
        QVERIFY(sinceCancel.isValid());
        QVERIFY2(sinceCancel.elapsed() <= AnswerMs, qPrintable(QStringLiteral("%1 ms").arg(sinceCancel.elapsed())));
        // The attachment that cancelled (its own statement included) is gone a moment later.
        QTRY_COMPARE_WITH_TIMEOUT(runningStatements(), 0, 2000);
        QVERIFY(c->connected());
        q.close();
        q.setSql(QStringLiteral("select count(*) from BIG"));
        q.open();
        QCOMPARE(q.field(0)->asInteger(), 2000);
    }

    // Typing ahead through a wait loses nothing: the account box's check looks up the name of an
    // account whose row takes a second to read; Enter (to the query button) and Space (press)
    // typed meanwhile take effect once the name is in, where the focus is then. After Esc they
    // are dropped with the wait.
    void keysTypedDuringAWaitComeThroughAfterIt_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::addColumn<bool>("systemMenu"); // then Alt+Space and C: the frame's menu, Close
        QTest::newRow("typed ahead") << false << false;
        QTest::newRow("then Esc") << true << false;
        QTest::newRow("then the frame's menu, Close") << false << true;
    }

    void keysTypedDuringAWaitComeThroughAfterIt()
    {
        QFETCH(bool, escape);
        QFETCH(bool, systemMenu);
        harness::ErrorBoxes errors;
        harness::Form form;
        QSignalSpy finished(form.get(), &QDialog::finished);
        nextPressWorks(form.get(), errors); // attached
        form->bsSkinEdit2->clear();
        form->Ed_AccNo->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(form->Ed_AccNo->hasFocus());
        form->Ed_AccNo->setText(QStringLiteral("S991"));
        bool typed = false;
        QTimer ahead;
        ahead.setInterval(20);
        QObject::connect(&ahead, &QTimer::timeout, form.get(), [&] {
            if (typed || !connectionWaiting())
                return;
            typed = true;
            // Through the window, as the window system delivers what the user types.
            QTest::keyClick(form->windowHandle(), Qt::Key_Return);
            QTest::keyClick(form->windowHandle(), Qt::Key_Space);
            if (escape)
                QTest::keyClick(form->windowHandle(), Qt::Key_Escape);
            if (systemMenu) {
                QTest::keyClick(form->windowHandle(), Qt::Key_Space, Qt::AltModifier);
                QTest::keyClick(form->windowHandle(), Qt::Key_C);
            }
        });
        ahead.start();
        form->Series1->clear();
        QTest::keyClick(form->windowHandle(), Qt::Key_Return); // leaves the account box
        ahead.stop();
        QVERIFY(typed);
        QTRY_VERIFY(!form->isPressRunning());
        QTest::qWait(100);
        QCOMPARE(errors.messages(), QStringList());
        if (systemMenu)
            QTRY_COMPARE(finished.count(), 1); // after the press the keys before them started
        if (escape) {
            QCOMPARE(form->Series1->count(), 0);
            QCOMPARE(form->bsSkinEdit2->text(), QString()); // the look-up was stopped
        } else {
            QCOMPARE(form->bsSkinEdit2->text(), QStringLiteral("慢1"));
            QCOMPARE(form->Series1->count(), 12); // the press ran
            if (!systemMenu)
                QCOMPARE(harness::focusName(), QStringLiteral("bsSkinButton1"));
        }
    }

    // The press's third month takes seconds: the dialog paints meanwhile, says which month it
    // reads, and Esc cancels that statement on the server; the two months read keep their totals.
    void escCancelsTheStatementBeingRead()
    {
        harness::ErrorBoxes errors;
        harness::Form form;
        nextPressWorks(form.get(), errors); // attached
        setEveryMonthTo7(form.get());
        const Run r = runWhileWaiting(
            form.get(), [&] { harness::press(form.get(), QStringLiteral("2030"), Slow); },
            [&] { sendEscape(form.get()); }, [&] { return form->isPressRunning() && connectionWaiting(); });
        QVERIFY2(r.answeredMs >= 0, "the statement never waited");
        QVERIFY2(r.answeredMs <= AnswerMs, qPrintable(QStringLiteral("Esc answered after %1 ms").arg(r.answeredMs)));
        // About 25 ticks in that second, each one a repaint.
        QVERIFY2(r.paints >= 10, qPrintable(QStringLiteral("%1 paints").arg(r.paints)));
        QCOMPARE(r.noteDuringWait, QStringLiteral("正在讀取 03月…　按 Esc 停止查詢"));
        QCOMPARE(errors.messages(), QStringList());
        QList<int> slowTens;
        for (int m = 1; m <= 12; ++m)
            slowTens << 4 * m;
        QCOMPARE(harness::gridAmounts(form.get()), gridOf(slowTens, 2));
        QCOMPARE(form->Series1->count(), 2);
        QCOMPARE(form->Lb_Progress->text(), QStringLiteral("查詢已停止：已讀取 01月至 02月"));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(form->isVisible());
        QVERIFY(form.module()->SQLConnection1->connected());
        QCOMPARE(runningStatements(), 0);
        QCoreApplication::processEvents();
        QVERIFY(!form->SQLDataSet1->hasPreparedStatement());
        nextPressWorks(form.get(), errors);
    }

    void closingInTheMiddleEndsTheDialogAtOnce_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("exit button") << "exit";
        QTest::newRow("frame's close button") << "caption";
        QTest::newRow("window closed") << "close";
    }

    void closingInTheMiddleEndsTheDialogAtOnce()
    {
        QFETCH(QString, how);
        harness::ErrorBoxes errors;
        harness::Form form;
        QSignalSpy finished(form.get(), &QDialog::finished);
        const Run r = runWhileWaiting(
            form.get(),
            [&] {
                harness::press(form.get(), QStringLiteral("2030"), Slow);
                QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 1000);
            },
            [&] {
                if (how == QLatin1String("exit")) {
                    QTest::mouseClick(form->bsSkinButton2, Qt::LeftButton);
                } else if (how == QLatin1String("caption")) {
                    auto* close = form->findChild<QAbstractButton*>(QStringLiteral("captionClose"));
                    QVERIFY(close);
                    QTest::mouseClick(close, Qt::LeftButton);
                } else {
                    form->close();
                }
            },
            [&] { return form->isPressRunning() && connectionWaiting(); });
        QVERIFY2(r.answeredMs >= 0 && r.answeredMs <= AnswerMs,
                 qPrintable(QStringLiteral("closed after %1 ms").arg(r.answeredMs)));
        QCOMPARE(errors.messages(), QStringList());
        QVERIFY(!form->isVisible());
        QCOMPARE(form->result(), int(QDialog::Rejected));
        QCOMPARE(form->Series1->count(), 2);
        QCOMPARE(runningStatements(), 0);
    }

    // The account list, read when the lookup button is pressed, takes seconds: Esc cancels it
    // (no lookup opens, nothing is said), the exit button cancels it and closes the dialog.
    void theAccountListIsCancelled_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("Esc") << false;
        QTest::newRow("exit button") << true;
    }

    void theAccountListIsCancelled()
    {
        QFETCH(bool, close);
        harness::ErrorBoxes errors;
        harness::Form form;
        nextPressWorks(form.get(), errors);
        Getdata::Frmgetdata = nullptr;
        QSignalSpy finished(form.get(), &QDialog::finished);
        const Run r = runWhileWaiting(
            form.get(),
            [&] {
                QTest::mouseClick(harness::lookupButton(form.get()), Qt::LeftButton);
                if (close)
                    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 1000);
            },
            [&] {
                if (close)
                    QTest::mouseClick(form->bsSkinButton2, Qt::LeftButton);
                else
                    sendEscape(form.get());
            },
            &connectionWaiting);
        QVERIFY2(r.answeredMs >= 0 && r.answeredMs <= AnswerMs,
                 qPrintable(QStringLiteral("answered after %1 ms").arg(r.answeredMs)));
        QVERIFY(!Getdata::Frmgetdata); // no lookup was made
        QCOMPARE(errors.messages(), QStringList());
        QVERIFY(!form->CDS_AccKind->active());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QCOMPARE(form->isVisible(), !close);
        QCOMPARE(runningStatements(), 0);
        if (!close)
            nextPressWorks(form.get(), errors);
    }

    // The lookup dialog's search reads the slow view: Esc cancels it and the dialog stays on what it
    // showed; its cancel button cancels it and closes the dialog, unconfirmed.
    void aLookupSearchIsCancelled_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("Esc") << false;
        QTest::newRow("cancel button") << true;
    }

    void aLookupSearchIsCancelled()
    {
        QFETCH(bool, close);
        harness::ErrorBoxes errors;
        harness::Form form; // the module and its connection, as when the lookup opens over the form
        toolkit::SqlDataSet base;
        base.setConnection(form.module()->SQLConnection1);
        base.setCommandText(QStringLiteral("select * from KIND_BASE"));
        toolkit::DataSetProvider provider;
        provider.setDataSet(&base);
        provider.setAllowCommandText(true);
        toolkit::ClientDataSet accounts;
        accounts.setProvider(&provider);
        accounts.open();
        toolkit::DataSource source;
        source.setDataSet(&accounts);

        qint64 answeredMs = -1;
        int rowsAfter = -1;
        bool stillOpen = false;
        fixture::whenModal(QStringLiteral("資料查詢擷取"), [&](QWidget* dlg) {
            auto* chooser = dlg->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
            QTRY_VERIFY(chooser->count() > 0); // set up once shown
            chooser->setCurrentIndex(0); // ACC_NO
            dlg->findChild<QRadioButton*>(QStringLiteral("RadioGroup1Item2"))->setChecked(true); // contains
            dlg->findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QStringLiteral("9"));
            QElapsedTimer clock;
            QTimer key;
            key.setInterval(20);
            bool armed = false;
            QObject::connect(&key, &QTimer::timeout, dlg, [&] {
                if (!connectionWaiting() || armed)
                    return;
                armed = true;
                key.stop();
                QTimer::singleShot(int(KeyAfterMs), dlg, [&, dlg] {
                    clock.start();
                    if (close)
                        QTest::mouseClick(dlg->findChild<QAbstractButton*>(QStringLiteral("BDCMDNOT")), Qt::LeftButton);
                    else
                        sendEscape(dlg);
                });
            });
            key.start();
            dlg->findChild<QAbstractButton*>(QStringLiteral("SpeedButton1"))->click();
            QCoreApplication::processEvents(); // a close asked for meanwhile comes once the search is over
            answeredMs = clock.isValid() ? clock.elapsed() : -1;
            stillOpen = dlg->isVisible();
            rowsAfter = dlg->findChild<QAbstractItemView*>(QStringLiteral("DBGrid1"))->model()->rowCount();
            if (stillOpen)
                dlg->findChild<QAbstractButton*>(QStringLiteral("BDCMDNOT"))->click();
        });
        TFrmgetdata* dialog = TFrmgetdata::CreateDialog();
        dialog->SearchSource = &source;
        dialog->TableName = QStringLiteral("ACC_KIND");
        dialog->SearchDataSet = &accounts;
        QVERIFY(!dialog->Execute());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY2(answeredMs >= 0 && answeredMs <= AnswerMs,
                 qPrintable(QStringLiteral("answered after %1 ms").arg(answeredMs)));
        QCOMPARE(stillOpen, !close);
        QCOMPARE(rowsAfter, 7); // the browsed accounts, as before the search
        QCOMPARE(errors.messages(), QStringList());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QCOMPARE(runningStatements(), 0);
        nextPressWorks(form.get(), errors);
    }
};

FIXTURE_TEST_MAIN(TestWaits)
#include "tst_waits.moc"
