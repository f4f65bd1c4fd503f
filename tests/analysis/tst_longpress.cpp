// A long press: ACC_MAST without its index and big enough that every month's statement reads the
// whole table (about a tenth of a second each here). The months show as they arrive, Esc, the exit
// button and closing the frame stop the press after the month being read, and nothing else starts
// while it runs. A quick press still paints once.
#include <QApplication>
#include <QSignalSpy>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QTest>

#include "tests/analysis/FormHarness.h"
#include "tests/fixture/Fixture.h"
#include "tests/fixture/PaintCount.h"

#include "controls/zebdbgrid.h"
#include "data/DataModPub.h"
#include "toolkit/app/Color.h"
#include "toolkit/chart/BarSeries.h"
#include "toolkit/chart/Chart.h"
#include "toolkit/chart/ChartReport.h"
#include "toolkit/db/ClientDataSet.h"
#include "toolkit/db/Format.h"
#include "toolkit/db/SqlDataSet.h"
#include "toolkit/skin/SkinButton.h"
#include "toolkit/skin/SkinButtonEdit.h"
#include "toolkit/skin/SkinEdit.h"
#include "toolkit/skin/SkinStdLabel.h"

#include <QAbstractButton>
#include <QFile>
#include <QImage>
#include <QTimer>

#include <functional>

using fixture::TestDatabase;

namespace {

// Rows of other accounts that every month's statement reads through without the index.
constexpr int FillerRows = 500000;
const QString Code = QStringLiteral("L501");
const QString Year = QStringLiteral("2030");

// The account's total for month m (1-12): positive in odd months, negative in even ones.
double total(int m)
{
    return m % 2 ? m * 100.25 : -m * 10.5;
}

QString monthText(int m)
{
    return QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
}

// The grid after k months of a press over a table whose every month read 7 before.
QStringList gridAfter(int k)
{
    QStringList out;
    for (int m = 1; m <= 12; ++m)
        out << monthText(m) + QLatin1Char('=') + (m <= k ? toolkit::floatToStr(total(m)) : QStringLiteral("7"));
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

// What the dialog showed at one moment of a press.
struct Snapshot {
    int bars = 0;
    QStringList grid;
    QString note;
    QImage chart;
    QList<QRectF> barRects;
    bool waitCursor = false;
};

Snapshot snapshot(TFormVantrel* form)
{
    Snapshot s;
    s.bars = form->Series1->count();
    s.grid = harness::gridAmounts(form);
    s.note = form->Lb_Progress->text();
    s.chart = form->Chart1->grab().toImage();
    for (int i = 0; i < 12; ++i)
        s.barRects << form->Chart1->barRect(0, i);
    s.waitCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    return s;
}

// Runs step every time control comes back to the event loop during the press (the press lets
// events through between its months); step gets the number of bars so far.
void pressWith(TFormVantrel* form, const std::function<void(int)>& step)
{
    QTimer ticks;
    ticks.setInterval(0);
    QObject::connect(&ticks, &QTimer::timeout, form, [&] {
        if (form->isPressRunning())
            step(form->Series1->count());
    });
    ticks.start();
    harness::press(form, Year, Code);
    ticks.stop();
}

// The colour drawn in the middle of a bar, in a picture of the chart.
QColor colourAt(const QImage& chart, const QRectF& bar)
{
    return bar.isNull() ? QColor() : QColor(chart.pixel(int(bar.left() + bar.width() / 2), int(bar.top() + bar.height() / 2)));
}

QColor expectedColour(int m)
{
    return toolkit::toQColor(total(m) > 0 ? toolkit::colors::Blue : toolkit::colors::Red);
}

// Paint events a widget got while one of these lives.

} // namespace

class TestLongPress : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;

private Q_SLOTS:
    void initTestCase()
    {
        m_db = TestDatabase::create(QStringLiteral("longpress"));
        QVERIFY(m_db);
        QFile schema(fixture::sourceDir() + QStringLiteral("/sampledb/schema.sql"));
        QVERIFY(schema.open(QIODevice::ReadOnly));
        QString sql;
        for (const QString& line : QString::fromUtf8(schema.readAll()).split(QLatin1Char('\n')))
            if (!line.startsWith(QLatin1String("create index"))) // the table without its index
                sql += line + QLatin1Char('\n');
        sql += QStringLiteral("set term ^;\n"
                              "execute block as declare i integer = 0; begin\n"
                              "  while (i < %1) do begin\n"
                              "    insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT)\n"
                              "      values ('2030', lpad(mod(:i, 12) + 1, 2, '0'), 'F' || mod(:i, 997), 1);\n"
                              "    i = i + 1;\n"
                              "  end\n"
                              "end^\n"
                              "set term ;^\n")
                   .arg(FillerRows);
        for (int m = 1; m <= 12; ++m)
            sql += QStringLiteral("insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values ('%1', '%2', '%3', %4);\n")
                       .arg(Year, monthText(m), Code, QString::number(total(m), 'f', 2));
        m_db->execute(sql);
    }

    void init() { fixture::useDatabase(*m_db); }

    void monthsAppearOneByOne()
    {
        harness::ErrorBoxes errors;
        harness::Form form;
        setEveryMonthTo7(form.get());
        const int prepares = form->SQLDataSet1->prepareCount();
        QList<Snapshot> shots;
        pressWith(form.get(), [&](int bars) {
            if (shots.isEmpty() || shots.constLast().bars != bars)
                shots << snapshot(form.get());
        });
        QCOMPARE(errors.messages(), QStringList());
        // Shown as they came: after the first showing, one month more each time.
        QVERIFY2(shots.size() >= 2, qPrintable(QStringLiteral("%1 showings").arg(shots.size())));
        for (qsizetype k = 1; k < shots.size(); ++k)
            QCOMPARE(shots.at(k).bars, shots.at(k - 1).bars + 1);
        for (const Snapshot& s : std::as_const(shots)) {
            const int k = s.bars;
            // From the first month on: each month's statement lets events through while it runs.
            QVERIFY(k >= 0 && k < 12);
            QCOMPARE(s.grid, gridAfter(k));
            QVERIFY(s.waitCursor);
            QCOMPARE(s.note, QStringLiteral("正在讀取 %1月…　按 Esc 停止查詢").arg(monthText(k + 1)));
            // The bars read so far, where they stay; none yet for the months to come.
            for (int i = 0; i < 12; ++i) {
                QCOMPARE(s.barRects.at(i).isNull(), i >= k);
                if (i < k)
                    QCOMPARE(colourAt(s.chart, s.barRects.at(i)), expectedColour(i + 1));
            }
        }
        QCOMPARE(harness::gridAmounts(form.get()), gridAfter(12));
        QCOMPARE(form->Series1->count(), 12);
        QCOMPARE(form->Lb_Progress->text(), QString());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        // One statement for the whole press, let go once it is over.
        QCOMPARE(form->SQLDataSet1->prepareCount(), prepares + 1);
        QVERIFY(!form->SQLDataSet1->hasPreparedStatement());
    }

    void escStopsAfterTheMonthBeingRead()
    {
        harness::ErrorBoxes errors;
        harness::Form form;
        form->setProgressDelay(0); // every month shows, so that Esc comes right after the third
        setEveryMonthTo7(form.get());
        bool sent = false;
        pressWith(form.get(), [&](int bars) {
            if (bars == 3 && !sent) {
                sent = true;
                QWidget* focus = QApplication::focusWidget();
                QTest::keyClick(focus ? focus : form.get(), Qt::Key_Escape);
            }
        });
        QVERIFY(sent);
        QCOMPARE(errors.messages(), QStringList());
        QCOMPARE(harness::gridAmounts(form.get()), gridAfter(3));
        QCOMPARE(form->Series1->count(), 3);
        const QImage chart = form->Chart1->grab().toImage();
        for (int i = 0; i < 3; ++i)
            QCOMPARE(colourAt(chart, form->Chart1->barRect(0, i)), expectedColour(i + 1));
        QCOMPARE(form->Lb_Progress->text(), QStringLiteral("查詢已停止：已讀取 01月至 03月"));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        // The statement being read finished; nothing of it stays open.
        QVERIFY(!form->SQLDataSet1->hasPreparedStatement());
        QVERIFY(form->isVisible());

        // The dialog is usable again: keys move the focus, and the next press runs to its end.
        form->bsSkinEdit1->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(form->bsSkinEdit1, Qt::Key_Return);
        QCOMPARE(harness::focusName(), QStringLiteral("Ed_AccNo"));
        form->setProgressDelay(250);
        harness::press(form.get(), Year, Code);
        QCOMPARE(errors.messages(), QStringList());
        QCOMPARE(harness::gridAmounts(form.get()), gridAfter(12));
        QCOMPARE(form->Series1->count(), 12);
        QCOMPARE(form->Lb_Progress->text(), QString());
    }

    // Esc after an earlier press on another account: the months not read keep that account's
    // totals, marked as not this query's; the copy, the CSV and the printed page, named and
    // headed after the new account, carry no figure for them. The next whole press clears it all.
    void escLeavesTheEarlierAccountsMonthsMarked()
    {
        harness::ErrorBoxes errors;
        harness::Form form;
        harness::press(form.get(), Year, QStringLiteral("F5")); // a filler account, every month
        QCOMPARE(errors.messages(), QStringList());
        const QStringList earlier = harness::gridAmounts(form.get());
        QCOMPARE(harness::unreadMismatches(form.get(), 12), QString());
        form->setProgressDelay(0);
        bool sent = false;
        pressWith(form.get(), [&](int bars) {
            if (bars == 3 && !sent) {
                sent = true;
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(), Qt::Key_Escape);
            }
        });
        QVERIFY(sent);
        QCOMPARE(errors.messages(), QStringList());
        QCOMPARE(harness::gridAmounts(form.get()), gridAfter(3).mid(0, 3) + earlier.mid(3));
        const QString wrong = harness::unreadMismatches(form.get(), 3);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QCOMPARE(form->exportName(), QStringLiteral("收入費用分析_2030_") + Code);
        QCOMPARE(form->report().heading.value(1), QStringLiteral("查詢年度 2030　會計科目 ") + Code);
        QCOMPARE(form->Lb_Progress->text(), QStringLiteral("查詢已停止：已讀取 01月至 03月"));
        form->setProgressDelay(250);
        harness::press(form.get(), Year, Code);
        QCOMPARE(harness::gridAmounts(form.get()), gridAfter(12));
        QCOMPARE(harness::unreadMismatches(form.get(), 12), QString());
        QCOMPARE(form->Lb_Progress->text(), QString());
    }

    void theQueryButtonStartsNothingWhileAPressRuns()
    {
        harness::ErrorBoxes errors;
        harness::Form form;
        form->setProgressDelay(0);
        QSignalSpy opened(form->ClientDataSet1, &toolkit::DataSet::activeChanged);
        bool clicked = false;
        pressWith(form.get(), [&](int bars) {
            if (bars == 2 && !clicked) {
                clicked = true;
                QTest::mouseClick(form->bsSkinButton1, Qt::LeftButton);
                form->bsSkinButton1->click();
                QTest::keyClick(form->bsSkinButton1, Qt::Key_Space);
            }
        });
        QVERIFY(clicked);
        QCoreApplication::processEvents(); // whatever the clicks left queued
        QCOMPARE(errors.messages(), QStringList());
        QCOMPARE(opened.count(QList<QVariant>{true}), 12); // one press: twelve statements
        QCOMPARE(form->Series1->count(), 12);
        QCOMPARE(form->bsSkinEdit1->text(), Year);
    }

    // While a press lets events through, the menus and the copy keys wait like every other input:
    // nothing opens a dialog in the middle of the months.
    void theMenusStartNothingWhileAPressRuns()
    {
        harness::Form form;
        form->setProgressDelay(0);
        QGuiApplication::clipboard()->clear();
        bool tried = false;
        bool popupSeen = false;
        pressWith(form.get(), [&](int bars) {
            if (QApplication::activePopupWidget())
                popupSeen = true;
            if (bars == 3 && !tried) {
                tried = true;
                for (QWidget* w : {static_cast<QWidget*>(form->Chart1), static_cast<QWidget*>(form->zebdbgrid1)}) {
                    QTest::keyClick(w, Qt::Key_Menu);
                    QTest::keyClick(w, Qt::Key_F10, Qt::ShiftModifier);
                    QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier);
                    const QPoint at(20, 20);
                    QContextMenuEvent click(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
                    QCoreApplication::sendEvent(w, &click);
                }
            }
        });
        QVERIFY(tried);
        QCoreApplication::processEvents();
        QVERIFY(!popupSeen);
        QVERIFY(!QApplication::activePopupWidget());
        QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
        QVERIFY(QGuiApplication::clipboard()->image().isNull());
        QCOMPARE(form->Series1->count(), 12);
        // Afterwards they work again.
        form->zebdbgrid1->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(form->zebdbgrid1->hasFocus());
        QTest::keyClick(form->zebdbgrid1, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("月\t收支金額\n01\t")));
    }

    void closingStopsThePressThenEndsTheDialog_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("exit button") << "exit";
        QTest::newRow("frame's close button") << "caption";
        QTest::newRow("window closed") << "close";
    }

    void closingStopsThePressThenEndsTheDialog()
    {
        QFETCH(QString, how);
        harness::ErrorBoxes errors;
        harness::Form form;
        form->setProgressDelay(0);
        setEveryMonthTo7(form.get());
        QSignalSpy finished(form.get(), &QDialog::finished);
        bool asked = false;
        pressWith(form.get(), [&](int bars) {
            if (bars != 2 || asked)
                return;
            asked = true;
            if (how == QLatin1String("exit")) {
                QTest::mouseClick(form->bsSkinButton2, Qt::LeftButton);
            } else if (how == QLatin1String("caption")) {
                auto* close = form->findChild<QAbstractButton*>(QStringLiteral("captionClose"));
                QVERIFY(close);
                QTest::mouseClick(close, Qt::LeftButton);
            } else {
                form->close();
            }
            // Still open until the month being read is in.
            QVERIFY(form->isVisible());
        });
        QVERIFY(asked);
        QCoreApplication::processEvents();
        QCOMPARE(errors.messages(), QStringList());
        QVERIFY(!form->isVisible());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(form->result(), int(QDialog::Rejected));
        QCOMPARE(harness::gridAmounts(form.get()), gridAfter(2));
        QCOMPARE(form->Series1->count(), 2);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(!form->SQLDataSet1->hasPreparedStatement());
    }

    void aQuickPressPaintsOnce()
    {
        auto small = TestDatabase::sample(QStringLiteral("longpress-quick"));
        QVERIFY(small);
        fixture::useDatabase(*small);
        harness::Form form;
        harness::press(form.get(), QStringLiteral("2025"), QStringLiteral("4101")); // attaches
        QTest::qWait(50);
        const fixture::PaintCount chart(form->Chart1);
        const fixture::PaintCount grid(form->zebdbgrid1->viewport());
        harness::press(form.get(), QStringLiteral("2026"), QStringLiteral("4101"));
        QCOMPARE(form->Series1->count(), 12);
        QCOMPARE(chart.count, 1);
        QCOMPARE(grid.count, 1);
        QCOMPARE(form->Lb_Progress->text(), QString());
    }
};

FIXTURE_TEST_MAIN(TestLongPress)
#include "tst_longpress.moc"
