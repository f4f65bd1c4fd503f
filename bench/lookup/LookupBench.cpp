// The record lookup dialog over large ACC_KIND-like tables (100,000 and 1,000,000 rows, codes like
// 'A0000001', Chinese names), embedded, through QIBASE:
//   plain:       a plain Qt SQL loop reading "select * from ACC_KIND" (forward only, every value as a
//                QVariant) - the yardstick
//   first paint: from opening the browsed client dataset (the whole table into memory) to the first
//                paint of the dialog's grid; peak memory (VmHWM growth) and the dataset's own bytes
//                against the raw text size (the UTF-8 bytes of every value)
//   contains:    a contains search on the name ("收入", three rows in eight)
//   scroll:      first row to last in scroll bar steps and PageDown presses, painted every step;
//                the longest frame
// Prints the figures and a summary with the ratios; no pass or fail.
//
// Usage: bench_lookup [benchmark flags]; the data is generated afresh in a temporary folder.

#include <benchmark/benchmark.h>

#include <QApplication>

#include "data/DataModPub.h"
#include "lookup/Getdata.h"
#include "tests/fixture/Fixture.h"
#include "toolkit/data/ClientDataSet.h"
#include "toolkit/data/DataSetProvider.h"
#include "toolkit/data/DataSource.h"
#include "toolkit/data/SqlConnection.h"
#include "toolkit/data/SqlDataSet.h"
#include "toolkit/widgets/DBGrid.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

using toolkit::ClientDataSet;
using toolkit::FieldDef;
using toolkit::FieldType;

const int Sizes[] = {100000, 1000000};

struct Table {
    int rows = 0;
    std::unique_ptr<fixture::TestDatabase> db;
    qint64 rawBytes = 0;
};

// Medians over the repetitions.
struct Samples {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    double median() const
    {
        if (values.empty())
            return 0;
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
};

struct Figures {
    Samples plainMs;
    Samples firstPaintMs;
    Samples openMs; // the client dataset reading the table
    Samples peakMb;
    Samples openPeakMb;
    Samples plainPeakMb; // what the plain loop alone takes: the embedded engine's page cache, mostly
    double cdsMb = 0;
    Samples containsMs;
    int containsRows = 0;
    double longestFrameMs = 0;
    double meanFrameMs = 0;
};

// Made on first use, kept for the run.
std::map<int, Table>& tables()
{
    static auto* t = new std::map<int, Table>;
    return *t;
}

std::map<int, Figures>& figures()
{
    static auto* f = new std::map<int, Figures>;
    return *f;
}

double ms(qint64 ns)
{
    return ns / 1e6;
}

qint64 statusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Starts the peak-memory mark afresh at the current size.
void resetPeak()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

Table& table(int rows)
{
    Table& t = tables()[rows];
    if (t.db)
        return t;
    t.rows = rows;
    t.db = fixture::TestDatabase::create(QStringLiteral("lookup%1").arg(rows));
    QFile schema(fixture::sourceDir() + QStringLiteral("/sampledb/schema.sql"));
    schema.open(QIODevice::ReadOnly);
    const QString generate = QStringLiteral(
        "set term ^;\n"
        "execute block as\n"
        "declare i integer = 0;\n"
        "begin\n"
        "  while (i < %1) do begin\n"
        "    insert into ACC_KIND (ACC_NO, ACC_NAME, KIND_CODE, KIND_CODE_NAME) values ('A' || lpad(:i, 7, '0'),\n"
        "      decode(mod(:i, 8), 0, '銷貨收入', 1, '勞務收入', 2, '租金支出', 3, '薪資支出', 4, '利息收入',\n"
        "             5, '文具用品', 6, '運費支出', '保險費用') || :i,\n"
        "      mod(:i, 9) + 1, decode(mod(:i, 4), 0, '營業收入', 1, '營業成本', 2, '營業費用', '營業外收支'));\n"
        "    i = i + 1;\n"
        "  end\n"
        "end^\n"
        "set term ;^\n").arg(rows);
    QString error;
    if (t.db->run(QString::fromUtf8(schema.readAll()), &error).isNull()
        || t.db->run(generate, &error).isNull())
        std::fprintf(stderr, "generating %d rows failed: %s\n", rows, qPrintable(error));
    return t;
}

// The analysis form's account list over the table, with a connection module on it.
struct Lookup {
    std::unique_ptr<TDataModPub> module;
    toolkit::SqlDataSet sql;
    toolkit::DataSetProvider provider;
    ClientDataSet cds;
    toolkit::DataSource source;

    explicit Lookup(const Table& t)
    {
        fixture::useDatabase(*t.db, QStringLiteral("QIBASE"));
        module = std::make_unique<TDataModPub>();
        DataModPub = module.get();
        sql.setConnectionResolver(&dataModPubConnection);
        sql.setCommandText(QStringLiteral("select * from ACC_KIND"));
        provider.setDataSet(&sql);
        provider.setAllowCommandText(true);
        cds.setProvider(&provider);
        cds.addField(FieldDef{QStringLiteral("ACC_NO"), FieldType::String, 20, true, QStringLiteral("會計科目")});
        cds.addField(FieldDef{QStringLiteral("ACC_NAME"), FieldType::String, 25, false, QStringLiteral("科目名稱")});
        cds.addField(FieldDef{QStringLiteral("KIND_CODE"), FieldType::String, 1, false, QStringLiteral("類別")});
        cds.addField(FieldDef{QStringLiteral("KIND_CODE_NAME"), FieldType::String, 10, false, QStringLiteral("類別名稱")});
        // Attach before the clock starts: the figures are about reading and showing.
        module->SQLConnection1->open();
    }
    ~Lookup()
    {
        cds.close();
        DataModPub = nullptr;
    }

    // Opens the dialog over the (open) list and waits for its grid's first paint.
    TFrmgetdata* show()
    {
        TFrmgetdata* d = TFrmgetdata::CreateDialog();
        d->SearchSource = &source;
        d->TableName = QStringLiteral("ACC_KIND");
        d->SearchDataSet = &cds;
        auto* grid = d->findChild<toolkit::DBGrid*>(QStringLiteral("DBGrid1"));
        QEventLoop loop;
        bool painted = false;
        const auto c = QObject::connect(grid, &toolkit::DBGrid::drawColumnCell, grid, [&] {
            if (painted)
                return;
            painted = true;
            // Once the paint that drew this cell is over.
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
        });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        d->resize(543, 415);
        d->show();
        loop.exec();
        QObject::disconnect(c);
        return d;
    }
    static void close(TFrmgetdata* d)
    {
        d->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

qint64 rawTextBytes(const ClientDataSet& cds)
{
    qint64 n = 0;
    for (int r = 0; r < cds.recordCount(); ++r)
        for (int c = 0; c < cds.fieldCount(); ++c) {
            const QVariant v = cds.valueAt(r, c);
            if (!v.isNull())
                n += v.toString().toUtf8().size();
        }
    return n;
}

void BM_PlainQtLoop(benchmark::State& state)
{
    Table& t = table(int(state.range(0)));
    const QString name = QStringLiteral("plain");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
        db.setDatabaseName(t.db->databaseName());
        db.setUserName(t.db->user());
        db.setPassword(t.db->password());
        if (!db.open())
            state.SkipWithError("cannot open the database through QIBASE");
        for (auto _ : state) {
            resetPeak();
            const qint64 base = statusKb("VmRSS:");
            QElapsedTimer clock;
            clock.start();
            QSqlQuery q(db);
            q.setForwardOnly(true);
            q.exec(QStringLiteral("select * from ACC_KIND"));
            qint64 rows = 0;
            while (q.next()) {
                for (int c = 0; c < 4; ++c) {
                    QVariant v = q.value(c);
                    benchmark::DoNotOptimize(v);
                }
                ++rows;
            }
            q.finish();
            const qint64 ns = clock.nsecsElapsed();
            state.SetIterationTime(ns / 1e9);
            figures()[t.rows].plainMs.add(ms(ns));
            figures()[t.rows].plainPeakMb.add((statusKb("VmHWM:") - base) / 1024.0);
            state.counters["peak_MB"] = (statusKb("VmHWM:") - base) / 1024.0;
            state.counters["rows"] = double(rows);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void BM_LookupFirstPaint(benchmark::State& state)
{
    Table& t = table(int(state.range(0)));
    Figures& f = figures()[t.rows];
    for (auto _ : state) {
        Lookup lookup(t);
        resetPeak();
        const qint64 base = statusKb("VmRSS:");
        QElapsedTimer clock;
        clock.start();
        lookup.cds.open();
        const qint64 openNs = clock.nsecsElapsed();
        const qint64 openPeak = statusKb("VmHWM:");
        TFrmgetdata* d = lookup.show();
        const qint64 ns = clock.nsecsElapsed();
        const qint64 peak = statusKb("VmHWM:");
        state.SetIterationTime(ns / 1e9);
        f.firstPaintMs.add(ms(ns));
        f.openMs.add(ms(openNs));
        f.peakMb.add((peak - base) / 1024.0);
        f.openPeakMb.add((openPeak - base) / 1024.0);
        f.cdsMb = lookup.cds.memoryUsed() / (1024.0 * 1024.0);
        state.counters["open_ms"] = ms(openNs);
        state.counters["peak_MB"] = (peak - base) / 1024.0;
        state.counters["open_peak_MB"] = (openPeak - base) / 1024.0;
        Lookup::close(d);
        if (t.rawBytes == 0)
            t.rawBytes = rawTextBytes(lookup.cds);
    }
    state.counters["dataset_MB"] = f.cdsMb;
    state.counters["raw_text_MB"] = t.rawBytes / (1024.0 * 1024.0);
}

void BM_ContainsSearch(benchmark::State& state)
{
    Table& t = table(int(state.range(0)));
    Figures& f = figures()[t.rows];
    Lookup lookup(t);
    lookup.cds.open();
    TFrmgetdata* d = lookup.show();
    d->findChild<QComboBox*>(QStringLiteral("ComboBox1"))->setCurrentIndex(1);
    d->findChild<QRadioButton*>(QStringLiteral("RadioGroup1Item2"))->setChecked(true);
    d->findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QStringLiteral("收入"));
    auto* start = d->findChild<QToolButton*>(QStringLiteral("SpeedButton1"));
    auto* reset = d->findChild<QToolButton*>(QStringLiteral("SpeedButton2"));
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        start->click();
        d->findChild<toolkit::DBGrid*>(QStringLiteral("DBGrid1"))->repaint();
        const qint64 ns = clock.nsecsElapsed();
        state.SetIterationTime(ns / 1e9);
        f.containsMs.add(ms(ns));
        f.containsRows = d->currentDataSet()->recordCount();
        state.PauseTiming();
        reset->click();
        d->findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QStringLiteral("收入"));
        state.ResumeTiming();
    }
    state.counters["found"] = f.containsRows;
    Lookup::close(d);
}

void BM_ScrollToEnd(benchmark::State& state)
{
    Table& t = table(int(state.range(0)));
    Figures& f = figures()[t.rows];
    Lookup lookup(t);
    lookup.cds.open();
    TFrmgetdata* d = lookup.show();
    auto* grid = d->findChild<toolkit::DBGrid*>(QStringLiteral("DBGrid1"));
    QScrollBar* bar = grid->verticalScrollBar();
    double longest = 0;
    double total = 0;
    int frames = 0;
    const auto frame = [&](const std::function<void()>& step) {
        QElapsedTimer clock;
        clock.start();
        step();
        grid->repaint();
        const double t = ms(clock.nsecsElapsed());
        longest = std::max(longest, t);
        total += t;
        ++frames;
    };
    for (auto _ : state) {
        QElapsedTimer all;
        all.start();
        lookup.cds.first();
        grid->setFocus();
        // PageDown through the first screens, then the scroll bar to the end, then PageDown again.
        for (int i = 0; i < 200; ++i)
            frame([&] { QTest::keyClick(grid, Qt::Key_PageDown); });
        const int steps = 1000;
        for (int i = 0; i <= steps; ++i)
            frame([&] { bar->setValue(int(qint64(bar->maximum()) * i / steps)); });
        lookup.cds.setRecNo(lookup.cds.recordCount() - 400);
        for (int i = 0; i < 200; ++i)
            frame([&] { QTest::keyClick(grid, Qt::Key_PageDown); });
        state.SetIterationTime(all.nsecsElapsed() / 1e9);
    }
    f.longestFrameMs = longest;
    f.meanFrameMs = frames ? total / frames : 0;
    state.counters["frames"] = frames;
    state.counters["longest_frame_ms"] = f.longestFrameMs;
    state.counters["mean_frame_ms"] = f.meanFrameMs;
    Lookup::close(d);
}

void registerAll()
{
    for (int rows : Sizes) {
        const int reps = rows > 200000 ? 3 : 9;
        benchmark::RegisterBenchmark("plain Qt SQL loop", BM_PlainQtLoop)
            ->Arg(rows)->Iterations(1)->Repetitions(reps)->ReportAggregatesOnly(true)
            ->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("lookup: open to first paint", BM_LookupFirstPaint)
            ->Arg(rows)->Iterations(1)->Repetitions(reps)->ReportAggregatesOnly(true)
            ->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("lookup: contains search", BM_ContainsSearch)
            ->Arg(rows)->Iterations(reps)->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("lookup: scroll first to last", BM_ScrollToEnd)
            ->Arg(rows)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
}

void printSummary()
{
    std::printf("\nmedians    time (ms)                          memory (MB)                                           "
                "contains search   scrolling (ms)\n");
    std::printf("%-9s %7s %7s %9s %6s | %7s %10s %9s %6s %7s %8s | %9s %7s | %6s %6s\n", "rows", "plain", "open",
                "1st paint", "ratio", "raw", "plain peak", "open peak", "peak", "dataset", "peak/raw", "time (ms)",
                "found", "max", "mean");
    for (const auto& [rows, f] : figures()) {
        const double raw = tables()[rows].rawBytes / (1024.0 * 1024.0);
        const double plain = f.plainMs.median();
        const double paint = f.firstPaintMs.median();
        const double peak = f.peakMb.median();
        std::printf("%-9d %7.0f %7.0f %9.0f %6.2f | %7.1f %10.1f %9.1f %6.1f %7.1f %8.2f | %9.0f %7d | %6.2f %6.2f\n", rows,
                    plain, f.openMs.median(), paint, plain > 0 ? paint / plain : 0.0, raw, f.plainPeakMb.median(),
                    f.openPeakMb.median(), peak, f.cdsMb,
                    raw > 0 ? peak / raw : 0.0, f.containsMs.median(), f.containsRows, f.longestFrameMs, f.meanFrameMs);
    }
    std::printf("ratio: first paint / plain loop (target <= 1.2); peak/raw: peak growth / raw text (target < 3)\n");
}

} // namespace

int main(int argc, char** argv)
{
    fixture::initProcess();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    benchmark::Initialize(&argc, argv);
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    tables().clear();
    return 0;
}
