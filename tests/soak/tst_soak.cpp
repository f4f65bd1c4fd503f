// A Qt host calling ShowDlg 200 times in one process, each call doing what a person does: type a
// year and a code, query, now and then open the lookup (and search in it) and cancel, close the
// dialog by its exit button or by the frame's close button. After a warm-up the process must not
// grow: memory within noise, the same open files, and no database attachment left behind.
#include <QApplication>
#include <QTest>

#include "tests/fixture/Dialogs.h"
#include "tests/fixture/Fixture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLibrary>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>

#include <functional>
#include <memory>

using fixture::TestDatabase;

namespace {

using ShowDlgFn = std::int32_t (*)();

const QString Caption = QStringLiteral("收入費用分析");
const QString Lookup = QStringLiteral("資料查詢擷取");

constexpr int Calls = 200;
constexpr int WarmUp = 10;
// Averaged over the calls after the warm-up; one month table or one dialog kept per call is far more.
constexpr qint64 MaxGrowthPerCallKb = 50;

qint64 rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression rss(QStringLiteral("^VmRSS:\\s+(\\d+)\\s+kB"), QRegularExpression::MultilineOption);
    const auto m = rss.match(QString::fromLatin1(f.readAll()));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// Qt's GUI thread pool (image scaling and conversion) starts threads as work comes, up to one per
// core, and lets them go after half a minute idle; each holds one event descriptor.
int pooledThreads()
{
    int n = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& t : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(t) + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "Thread (pooled)")
            ++n;
    }
    return n;
}

int openFiles()
{
    return fixture::openHandles();
}

// Whatever goes wrong inside a call, the dialogs close within the budget and ShowDlg returns.
class Watchdog {
public:
    explicit Watchdog(int budgetMs)
    {
        m_timer.setSingleShot(false);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                fired = true;
                w->close();
            }
        });
        m_timer.start(budgetMs);
    }
    bool fired = false;

private:
    QTimer m_timer;
};

template <typename T>
T* part(QWidget* w, const char* name)
{
    return w->findChild<T*>(QString::fromLatin1(name));
}

} // namespace

class TestSoak : public QObject {
    Q_OBJECT

    QLibrary m_lib;
    ShowDlgFn m_showDlg = nullptr;
    std::unique_ptr<TestDatabase> m_db;
    QStringList m_expected; // the month grid for 2025 / 4101, as isql sums it

    int attachments()
    {
        QString error;
        const QString out = m_db->run(QStringLiteral("set heading off;\nselect count(*) from MON$ATTACHMENTS where MON$REMOTE_PID = %1;")
                                          .arg(QCoreApplication::applicationPid()),
                                      &error);
        if (out.isNull()) {
            qWarning("isql: %s", qPrintable(error));
            return -1;
        }
        bool ok = false;
        const int n = out.simplified().toInt(&ok);
        return ok ? n : -1;
    }

    // The work of one call, inside the dialog; problems are collected, the dialog always closes.
    void work(QWidget* dlg, int call, QStringList* problems, int* openAttachments)
    {
        const auto problem = [&](const QString& what) { *problems << QStringLiteral("call %1: %2").arg(call).arg(what); };
        if (!QTest::qWaitForWindowActive(dlg)) {
            problem(QStringLiteral("the dialog did not become active"));
        } else {
            // The keyboard path: year, Enter, code, Enter (the name), Enter, Space (the query).
            QTest::keyClicks(part<QLineEdit>(dlg, "bsSkinEdit1"), QStringLiteral("2025"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTest::keyClicks(part<QLineEdit>(dlg, "Ed_AccNo"), QStringLiteral("4101"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            if (QApplication::focusWidget() != part<QWidget>(dlg, "bsSkinButton1"))
                problem(QStringLiteral("the focus is not on the query button"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            if (part<QLineEdit>(dlg, "bsSkinEdit2")->text() != QStringLiteral("銷貨收入"))
                problem(QStringLiteral("no account name"));
            const QAbstractItemModel* grid = part<QAbstractItemView>(dlg, "zebdbgrid1")->model();
            QStringList shown;
            for (int r = 0; r < grid->rowCount(); ++r)
                shown << grid->index(r, 0).data().toString() + QLatin1Char('=') + grid->index(r, 1).data().toString();
            if (shown != m_expected)
                problem(QStringLiteral("grid ") + shown.join(QLatin1Char(' ')));
            if (call % 5 == 0)
                lookUp(dlg, call % 10 == 0, problem);
            if (openAttachments)
                *openAttachments = attachments();
        }
        // Alternately the exit button and the frame's close button.
        const char* closer = call % 2 ? "captionClose" : "bsSkinButton2";
        if (auto* b = part<QAbstractButton>(dlg, closer))
            b->click();
        else
            problem(QStringLiteral("no ") + QLatin1String(closer));
    }

    // Opens the lookup from the button inside the account box, optionally searches, cancels.
    void lookUp(QWidget* dlg, bool search, const std::function<void(const QString&)>& problem)
    {
        bool seen = false;
        fixture::whenModal(Lookup, [&](QWidget* lookup) {
            seen = true;
            auto* chooser = part<QComboBox>(lookup, "ComboBox1");
            if (!QTest::qWaitFor([&] { return chooser->count() > 0; }, 5000))
                problem(QStringLiteral("the lookup lists no fields"));
            const QAbstractItemModel* grid = part<QAbstractItemView>(lookup, "DBGrid1")->model();
            if (grid->rowCount() != 48)
                problem(QStringLiteral("the lookup shows %1 accounts").arg(grid->rowCount()));
            if (search) {
                chooser->setCurrentIndex(0);
                part<QRadioButton>(lookup, "RadioGroup1Item1")->setChecked(true);
                part<QLineEdit>(lookup, "Edit1")->setText(QStringLiteral("41"));
                part<QAbstractButton>(lookup, "SpeedButton1")->click();
                // The grid now shows the search result: 4101, 4102, 4103, 4111 and 4191.
                const int found = part<QAbstractItemView>(lookup, "DBGrid1")->model()->rowCount();
                if (found != 5)
                    problem(QStringLiteral("the search found %1 accounts").arg(found));
            }
            part<QAbstractButton>(lookup, "BDCMDNOT")->click();
        });
        part<QLineEdit>(dlg, "Ed_AccNo")->findChild<QAbstractButton*>()->click();
        if (!seen)
            problem(QStringLiteral("the lookup did not come up"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_lib.setFileName(qEnvironmentVariable("VANTREL_LIBRARY"));
        QVERIFY2(m_lib.load(), qPrintable(m_lib.errorString()));
        m_showDlg = reinterpret_cast<ShowDlgFn>(m_lib.resolve("ShowDlg"));
        QVERIFY(m_showDlg);
        // On the server, where its monitoring tables show our attachments.
        m_db = TestDatabase::sample(QStringLiteral("soak"), QStringLiteral("UTF8"), TestDatabase::Where::Server);
        QVERIFY(m_db);
        fixture::useDatabase(*m_db);
        const QString sums = m_db->run(QStringLiteral("set heading off;\nselect MM, sum(R_AMOUNT) from ACC_MAST"
                                                      " where YY = '2025' and ACC_NO = '4101' group by MM;"));
        QMap<int, QString> byMonth;
        QLocale shownAs; // the grid's number format
        shownAs.setNumberOptions(QLocale::OmitGroupSeparator);
        static const QRegularExpression line(QStringLiteral("^\\s*(\\d\\d)\\s+(-?[\\d.]+)\\s*$"), QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(sums); it.hasNext();) {
            const auto m = it.next();
            byMonth[m.captured(1).toInt()] = shownAs.toString(m.captured(2).toDouble(), 'g', 15);
        }
        QVERIFY2(byMonth.size() >= 6, qPrintable(sums));
        for (int m = 1; m <= 12; ++m)
            m_expected << QStringLiteral("%1=%2").arg(m, 2, 10, QLatin1Char('0')).arg(byMonth.value(m, QStringLiteral("0")));
        QCOMPARE(attachments(), 0);
        // Every thread of that pool started before the measuring begins, as in a host that has run a while.
        QImage big(4096, 4096, QImage::Format_ARGB32_Premultiplied);
        big.fill(Qt::white);
        const QImage scaled = big.scaled(3000, 3000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QVERIFY(!scaled.isNull());
        qInfo("soak (Qt host): Qt's GUI thread pool holds %d threads before the first call", pooledThreads());
    }

    void twoHundredCallsLeaveNothingBehind()
    {
        QStringList problems;
        qint64 rssStart = 0, rssEnd = 0;
        int filesStart = 0, filesEnd = 0, poolStart = 0, poolEnd = 0;
        int openStart = -1, openEnd = -1;
        int nonZero = 0, worked = 0;
        QList<qint64> trend;
        for (int call = 1; call <= Calls; ++call) {
            const bool measured = call == WarmUp || call == Calls;
            int* open = call == WarmUp ? &openStart : call == Calls ? &openEnd : nullptr;
            Watchdog watchdog(30000);
            fixture::whenModal(Caption, [&, call, open](QWidget* dlg) {
                ++worked;
                work(dlg, call, &problems, open);
            });
            nonZero += m_showDlg() == 0 ? 0 : 1;
            if (watchdog.fired)
                problems << QStringLiteral("call %1: the dialog had to be closed by the watchdog").arg(call);
            if (call % 50 == 0 || call == WarmUp)
                trend << rssKb();
            if (problems.size() > 20)
                break;
            // Between calls: the module is gone and with it the connection.
            if (call % 10 == 0) {
                if (const int left = attachments(); left != 0)
                    problems << QStringLiteral("call %1: %2 attachments after ShowDlg returned").arg(call).arg(left);
            }
            if (!measured)
                continue;
            (call == WarmUp ? rssStart : rssEnd) = rssKb();
            (call == WarmUp ? filesStart : filesEnd) = openFiles();
            (call == WarmUp ? poolStart : poolEnd) = pooledThreads();
        }
        const qint64 growth = rssEnd - rssStart;
        qInfo("soak (Qt host): %d calls; VmRSS %lld kB at call %d, %lld kB at call %d (%+lld kB, %.1f kB per call)",
              Calls, rssStart, WarmUp, rssEnd, Calls, growth, double(growth) / (Calls - WarmUp));
        QStringList trendText;
        for (qint64 kb : trend)
            trendText << QString::number(kb);
        qInfo("soak (Qt host): VmRSS at calls 10, 50, 100, 150, 200: %s kB", qPrintable(trendText.join(QStringLiteral(", "))));
        qInfo("soak (Qt host): open files %d at call %d, %d at call %d, of which Qt's pooled threads hold %d and %d;"
              " attachments while open %d and %d, checked 0 after every tenth call",
              filesStart, WarmUp, filesEnd, Calls, poolStart, poolEnd, openStart, openEnd);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.mid(0, 20).join(QLatin1Char('\n'))));
        QCOMPARE(worked, Calls); // every call showed its dialog
        QCOMPARE(nonZero, 0);    // and returned 0
        QCOMPARE(openStart, 1);
        QCOMPARE(openEnd, 1);
#if defined(Q_OS_WIN)
        // Windows and Wine open a handle of their own now and then (Qt's pool threads are not told
        // apart there): no handle a call, which would be 190 more.
        QVERIFY2(filesEnd - filesStart < 10, qPrintable(QStringLiteral("%1 -> %2").arg(filesStart).arg(filesEnd)));
#else
        QCOMPARE(filesEnd - poolEnd, filesStart - poolStart);
#endif
#if !defined(__SANITIZE_ADDRESS__)
        // (A sanitizer build keeps freed memory in quarantine: its leak checker speaks for it.)
        QVERIFY2(growth <= MaxGrowthPerCallKb * (Calls - WarmUp),
                 qPrintable(QStringLiteral("VmRSS grew by %1 kB over %2 calls").arg(growth).arg(Calls - WarmUp)));
#endif
    }
};

FIXTURE_TEST_MAIN(TestSoak)
#include "tst_soak.moc"
