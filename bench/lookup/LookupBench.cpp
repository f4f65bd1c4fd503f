// The record lookup dialog over large ACC_KIND-like tables (10,000 to 1,000,000 rows by default, up
// to 10,000,000 when asked; codes like 'A0000001', Chinese names), embedded, through the project's
// driver (VANTRELFB) unless told otherwise:
//   raw fetch:   the client library's OO API: one transaction, "select * from ACC_KIND" prepared,
//                every row fetched into its message buffer, nothing converted - the floor
//   plain:       a plain Qt SQL loop reading the same statement (forward only, every value as a
//                QVariant)
//   first paint: from opening the browsed client dataset (the whole table into memory) to the first
//                paint of the dialog's grid; peak memory (VmHWM growth) and the dataset's own bytes
//                against the raw text size (the UTF-8 bytes of every value)
//   re-show:     the dialog made and shown again over the open dataset, to its grid's first paint
//   search/reset: an exact search on the code that finds one row (the statement, a LIKE on a
//                parameter, reads the whole table), then the reset back to the whole table, each to
//                the grid painted again; and the search's result given to the grid again on its own:
//                what giving the grid its data costs
//   contains:    a contains search on the name ("收入", three rows in eight)
//   scroll:      first row to last in scroll bar steps and PageDown presses, painted every step;
//                the longest frame
// Prints the figures and a summary with the ratios; no pass or fail.
//
// Usage: bench_lookup [--sizes N,N,...] [--driver QIBASE|VANTRELFB] [benchmark flags]
// The data is generated afresh in a temporary folder (10,000,000 rows take minutes and about a
// gigabyte of disk).

#include <benchmark/benchmark.h>

#include <QApplication>

#include "bench/common/BenchSupport.h"
#include "data/AccountList.h"
#include "data/DataModPub.h"
#include "data/Statements.h"
#include "fbdriver/FbRef.h"
#include "lookup/Getdata.h"
#include "tests/fixture/Fixture.h"
#include "toolkit/db/ClientDataSet.h"
#include "toolkit/db/DataSetProvider.h"
#include "toolkit/db/DataSource.h"
#include "toolkit/db/SqlConnection.h"
#include "toolkit/db/SqlDataSet.h"
#include "toolkit/widgets/DBGrid.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHeaderView>
#include <QLibrary>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <firebird/Interface.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

using toolkit::ClientDataSet;
using toolkit::FieldDef;

// The list lives on the heap and is never deleted, so no destructor runs at exit. takeOwnFlags()
// may replace its contents, and registerAll() reads it once, so the flags have to be taken first.
std::vector<int>& sizes()
{
    static auto* s = new std::vector<int>{10000, 100000, 1000000};
    return *s;
}

// The Qt SQL driver name that both the plain loop and the dialog's connection use. The raw fetch
// ignores it.
QString& driverKey()
{
    static auto* d = new QString(QStringLiteral("VANTRELFB"));
    return *d;
}

// One generated table. A null db means it is not generated yet, which is what table() tests.
struct Table {
    int rows = 0;
    std::unique_ptr<fixture::TestDatabase> db;
    // Counted once, by BM_LookupFirstPaint. Zero means not counted, as for tables over 1,000,000
    // rows, and printSummary() then prints 0 for the ratio.
    qint64 rawBytes = 0;
};

// Medians over the repetitions.
struct Samples {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    double median() const
    {
        // No samples gives 0 rather than an error, so a benchmark left out by a filter shows as 0
        // in the summary.
        if (values.empty())
            return 0;
        // Sorts a copy, because the method is const and the samples stay in the order they were
        // taken.
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        // An odd count takes the middle value, an even one the mean of the two middle values: 4,
        // 1, 3 gives 3, and 4, 1, 3, 2 gives (2 + 3) / 2 = 2.5.
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    double min() const { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
    double max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

// The results for one row count. The library calls a benchmark function anew for each repetition,
// so the samples are gathered here, outside the functions. The plain numbers hold just the last
// value written.
struct Figures {
    Samples rawMs;
    Samples plainMs;
    Samples firstPaintMs;
    Samples openMs; // the client dataset reading the table
    Samples peakMb;
    Samples openPeakMb;
    Samples plainPeakMb; // what the plain loop alone takes: the embedded engine's page cache, mostly
    double cdsMb = 0;
    Samples reshowMs;
    Samples searchMs;
    Samples searchBindMs;
    Samples resetMs;
    Samples containsMs;
    // Stays 0 above 1,000,000 rows, where the contains search is not registered.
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

// Nanoseconds to milliseconds: 2,500,000 gives 2.5.
double ms(qint64 ns)
{
    return ns / 1e6;
}

// Reads one figure of the process status in kB. The key includes its colon: for "VmHWM:" and a
// line "VmHWM:   1234 kB", the rest is trimmed, split at spaces and its first part gives 1234. An
// unreadable file or a missing key gives 0.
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
    // Hands freed heap pages back to the kernel. Otherwise memory left from an earlier run would
    // count in the base and be reused without raising the peak, and the growth would come out too
    // small.
    malloc_trim(0);
#endif
    // On Linux, writing 5 to this file sets VmHWM back to the current resident size. Callers read
    // VmRSS directly afterwards as the base to subtract.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Generates the table on the first request and returns the same one afterwards. References stay
// valid while other sizes are added, because std::map does not move its elements.
Table& table(int rows)
{
    Table& t = tables()[rows];
    if (t.db)
        return t;
    t.rows = rows;
    QElapsedTimer clock;
    clock.start();
    t.db = fixture::TestDatabase::create(QStringLiteral("lookup%1").arg(rows));
    QFile schema(fixture::sourceDir() + QStringLiteral("/sampledb/schema.sql"));
    schema.open(QIODevice::ReadOnly);
    // The "set term" lines are needed because the block itself contains semicolons. Row 13, for
    // example, gets code A0000013, name 文具用品13 (13 mod 8 = 5), kind code 5 (13 mod 9 + 1) and kind
    // name 營業成本 (13 mod 4 = 1). Names with 收入 come from remainders 0, 1 and 4. Seven digits are
    // enough for i up to 9,999,999, which is 10,000,000 rows.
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
    // A null result from run() marks failure. The rows are generated only if the schema went in
    // first.
    QString error;
    if (t.db->run(QString::fromUtf8(schema.readAll()), &error).isNull()
        || t.db->run(generate, &error).isNull())
        std::fprintf(stderr, "generating %d rows failed: %s\n", rows, qPrintable(error));
    std::fprintf(stderr, "bench_lookup: %d rows generated in %.0f s\n", rows, clock.elapsed() / 1000.0);
    return t;
}

// The client library's OO API, as directly as it goes: the whole table into the message buffer.
class RawClient {
public:
    // Finds the library's entry point at run time. If that fails, m_master stays null, and
    // attach() then returns false before anything uses the status.
    RawClient()
    {
        m_library.setFileName(QStringLiteral("libfbclient.so.2"));
        using MasterFunction = Firebird::IMaster* (*)();
        const auto entry = reinterpret_cast<MasterFunction>(m_library.resolve("fb_get_master_interface"));
        if (!entry)
            return;
        m_master = entry();
        m_status = m_master->getStatus();
        m_st = std::make_unique<Firebird::CheckStatusWrapper>(m_status);
    }
    ~RawClient()
    {
        // In the Firebird API a successful detach also releases the attachment, so closed() is
        // called only after one that succeeded.
        if (m_attachment) {
            m_attachment->detach(m_st.get());
            if (ok())
                m_attachment.closed();
        }
        if (m_status)
            m_status->dispose();
    }

    bool attach(const fixture::TestDatabase& db)
    {
        if (!m_master)
            return false;
        // The parameter block is a version byte followed by entries of tag, one length byte and
        // value: the character set becomes its tag, 4 and "UTF8". With a single length byte, a
        // value must not be longer than 255 bytes.
        std::string dpb(1, char(isc_dpb_version1));
        const auto add = [&](int tag, const QByteArray& v) {
            dpb += char(tag);
            dpb += char(v.size());
            dpb.append(v.constData(), std::size_t(v.size()));
        };
        add(isc_dpb_user_name, db.user().toUtf8());
        add(isc_dpb_password, db.password().toUtf8());
        add(isc_dpb_lc_ctype, QByteArrayLiteral("UTF8"));
        const FbRef<Firebird::IProvider> provider(m_master->getDispatcher());
        // The UTF-8 name is a temporary that lives to the end of this whole expression, so the
        // pointer is valid during the call.
        m_attachment.reset(provider->attachDatabase(m_st.get(), db.databaseName().toUtf8().constData(),
                                                    unsigned(dpb.size()), reinterpret_cast<const unsigned char*>(dpb.data())));
        return ok();
    }

    // Rows read, or -1.
    qint64 fetchAll(const char* sql)
    {
        // A read-only, read committed transaction that reads the latest committed record versions.
        static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                            isc_tpb_wait};
        Firebird::ITransaction* t = m_attachment->startTransaction(m_st.get(), sizeof tpb, tpb);
        if (!ok())
            return -1;
        // The length 0 tells the library that the text ends at its null character, and 3 is the
        // SQL dialect. Prefetching brings the metadata along with the prepare, so the calls below
        // need no further requests for it.
        Firebird::IStatement* s = m_attachment->prepare(m_st.get(), t, 0, sql, 3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        if (!ok())
            return -1;
        const FbRef<Firebird::IMessageMetadata> out(s->getOutputMetadata(m_st.get()));
        // Room for a single row. Each fetch writes over the one before, so memory does not grow
        // with the table.
        std::vector<unsigned char> buffer(out->getMessageLength(m_st.get()));
        // The two null arguments are the input metadata and buffer: the statement has no
        // parameters.
        Firebird::IResultSet* rs = s->openCursor(m_st.get(), t, nullptr, nullptr, out.get(), 0);
        if (!ok())
            return -1;
        qint64 rows = 0;
        // Any result other than RESULT_OK ends the loop, the normal end of the rows included.
        while (rs->fetchNext(m_st.get(), buffer.data()) == Firebird::IStatus::RESULT_OK) {
            // Makes the compiler treat the fetched bytes as used, so the work on them is not
            // optimised away.
            benchmark::DoNotOptimize(buffer.data());
            ++rows;
        }
        // Ended from the inside out: the cursor, then its statement, then the transaction both ran
        // in. Each of these calls also releases its interface when it succeeds, so no separate
        // release follows.
        rs->close(m_st.get());
        s->free(m_st.get());
        t->commit(m_st.get());
        return ok() ? rows : -1;
    }

private:
    // Judges the latest call made with this status. Warnings alone count as success.
    bool ok() const { return !(m_st->getState() & Firebird::IStatus::STATE_ERRORS); }

    QLibrary m_library;
    Firebird::IMaster* m_master = nullptr;
    Firebird::IStatus* m_status = nullptr;
    std::unique_ptr<Firebird::CheckStatusWrapper> m_st;
    FbRef<Firebird::IAttachment> m_attachment;
};

// The analysis form's account list over the table, with a connection module on it.
struct Lookup {
    // Declared first, so it is destroyed last: the source, the client dataset, the provider and
    // the SQL dataset are gone before the module that holds their connection.
    std::unique_ptr<TDataModPub> module;
    toolkit::SqlDataSet sql;
    toolkit::DataSetProvider provider;
    ClientDataSet cds;
    toolkit::DataSource source;

    // Builds the chain the dialog reads through: SQL dataset, provider, client dataset. The
    // dataset is left closed, so a benchmark decides whether opening it is part of its timing.
    explicit Lookup(const Table& t)
    {
        fixture::useDatabase(*t.db, driverKey());
        module = std::make_unique<TDataModPub>();
        // The global points to this object's module and the destructor sets it to null, so only
        // one Lookup may exist at a time.
        DataModPub = module.get();
        sql.setConnectionResolver(&dataModPubConnection);
        sql.setCommandText(statements::accountList());
        provider.setDataSet(&sql);
        provider.setAllowCommandText(true);
        cds.setProvider(&provider);
        for (const FieldDef& d : accountList::fields())
            cds.addField(d);
        // Attach before the clock starts: the figures are about reading and showing.
        module->SQLConnection1->open();
    }
    ~Lookup()
    {
        // Closed while the module and the global are still in place.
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
        // The signal comes for every cell drawn, so the flag lets only the first one schedule the
        // end of the wait.
        const auto c = QObject::connect(grid, &toolkit::DBGrid::drawColumnCell, grid, [&] {
            if (painted)
                return;
            painted = true;
            // Once the paint that drew this cell is over.
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
        });
        // An upper limit of 60 seconds, so a grid that draws no cell cannot hang the run. The loop
        // is the timer's receiver, so a timer still pending when this method returns does nothing.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        d->resize(543, 415);
        d->show();
        loop.exec();
        // The lambda holds references to loop and painted, which end with this method, while the
        // grid goes on drawing.
        QObject::disconnect(c);
        return d;
    }
    static void close(TFrmgetdata* d)
    {
        d->close();
        // No event loop runs between iterations, so pending deferred deletes are carried out here.
        // Otherwise dialogs that delete themselves on closing would pile up and distort later
        // figures. The pointer must not be used after this call.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// Adds up the UTF-8 length of every value, with nulls counting nothing: the code A0000000 is 8
// bytes, and 銷貨收入0 is 4 x 3 + 1 = 13. It converts each value to text, so it has to stay outside
// the timed parts.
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

void BM_RawFetch(benchmark::State& state)
{
    // Any generating happens here, before the loop and its clock.
    Table& t = table(int(state.range(0)));
    RawClient client;
    if (!client.attach(*t.db)) {
        state.SkipWithError("cannot attach through the client library");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const qint64 rows = client.fetchAll("select * from ACC_KIND");
        const qint64 ns = clock.nsecsElapsed();
        // The benchmarks are registered with manual time, so the library uses the seconds given
        // here and not its own clock. The same time goes into figures() for the summary.
        state.SetIterationTime(ns / 1e9);
        figures()[t.rows].rawMs.add(ms(ns));
        state.counters["rows"] = double(rows);
    }
}

void BM_PlainQtLoop(benchmark::State& state)
{
    Table& t = table(int(state.range(0)));
    const QString name = QStringLiteral("plain");
    {
        // This handle and the queries on it must be gone before removeDatabase() below, or Qt
        // warns that the connection is still in use. The inner block sees to that.
        QSqlDatabase db = QSqlDatabase::addDatabase(driverKey(), name);
        db.setDatabaseName(t.db->databaseName());
        db.setUserName(t.db->user());
        db.setPassword(t.db->password());
        // These option names are meant for this driver only. The other one runs with its defaults.
        if (driverKey() == QLatin1String("VANTRELFB"))
            db.setConnectOptions(QStringLiteral("VENDORLIB=libfbclient.so.2;DIALECT=3;ISOLATION=ReadCommited"));
        // After an error set before the loop, the library runs no iteration, so the connection is
        // still closed and removed.
        if (!db.open())
            state.SkipWithError("cannot open the database through the driver");
        for (auto _ : state) {
            resetPeak();
            // The mark and the base are taken before the clock starts, so neither counts as query
            // time.
            const qint64 base = statusKb("VmRSS:");
            QElapsedTimer clock;
            clock.start();
            QSqlQuery q(db);
            // Rows are read once and in order, so Qt need not keep those already passed. Without
            // this the result could be cached, and both time and memory would measure that too.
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
            // Releases the result before the time is taken, so that cost is in the figure, as
            // closing the cursor is in the raw fetch.
            q.finish();
            const qint64 ns = clock.nsecsElapsed();
            state.SetIterationTime(ns / 1e9);
            figures()[t.rows].plainMs.add(ms(ns));
            // The growth of the peak over the base, from kB to MB.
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
        // A new, closed dataset for every iteration, with its connection already open, so each one
        // reads the whole table again.
        Lookup lookup(t);
        resetPeak();
        const qint64 base = statusKb("VmRSS:");
        QElapsedTimer clock;
        clock.start();
        lookup.cds.open();
        const qint64 openNs = clock.nsecsElapsed();
        // Read between opening and showing. The mark only rises until it is reset, so this is the
        // peak of the opening alone, and the later reading covers both.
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
        // Done after all figures are taken, because converting every value costs time and memory.
        // The zero test keeps it to once per table, and larger tables are left out.
        if (t.rawBytes == 0 && t.rows <= 1000000)
            t.rawBytes = rawTextBytes(lookup.cds);
    }
    state.counters["dataset_MB"] = f.cdsMb;
    state.counters["raw_text_MB"] = t.rawBytes / (1024.0 * 1024.0);
}

// The dialog again over the open list: only the binding and the first paint are left to pay.
void BM_Reshow(benchmark::State& state)
{
    Table& t = table(int(state.range(0)));
    Figures& f = figures()[t.rows];
    // Opened once for all iterations, so reading the table is not part of any sample.
    Lookup lookup(t);
    lookup.cds.open();
    Lookup::close(lookup.show()); // the first showing pays Qt's first-window costs
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        TFrmgetdata* d = lookup.show();
        const qint64 ns = clock.nsecsElapsed();
        state.SetIterationTime(ns / 1e9);
        f.reshowMs.add(ms(ns));
        // The sample is already taken. The pause keeps closing the dialog out of the library's own
        // clocks as well.
        state.PauseTiming();
        Lookup::close(d);
        state.ResumeTiming();
    }
}

// An exact search that finds one row, then the reset back to the whole list; each to the grid
// painted again. The statement is an index lookup: what is measured is giving the grid its data.
void BM_SearchAndReset(benchmark::State& state)
{
    Table& t = table(int(state.range(0)));
    Figures& f = figures()[t.rows];
    Lookup lookup(t);
    lookup.cds.open();
    TFrmgetdata* d = lookup.show();
    auto* grid = d->findChild<toolkit::DBGrid*>(QStringLiteral("DBGrid1"));
    auto* edit = d->findChild<QLineEdit*>(QStringLiteral("Edit1"));
    // The first entry searches on the code, and the first radio button below asks for an exact
    // match.
    d->findChild<QComboBox*>(QStringLiteral("ComboBox1"))->setCurrentIndex(0);
    d->findChild<QRadioButton*>(QStringLiteral("RadioGroup1Item0"))->setChecked(true);
    auto* start = d->findChild<QToolButton*>(QStringLiteral("SpeedButton1"));
    auto* reset = d->findChild<QToolButton*>(QStringLiteral("SpeedButton2"));
    // Built to match the generated codes: for 10,000 rows, 5000 padded to seven digits gives
    // A0005000. Half the row count is below the row count, so the code exists.
    const QString code = QStringLiteral("A%1").arg(t.rows / 2, 7, 10, QLatin1Char('0'));
    for (auto _ : state) {
        // Filled in again every round, before the clock starts.
        edit->setText(code);
        QElapsedTimer clock;
        clock.start();
        start->click();
        // repaint() paints before it returns, whereas update() would only queue the paint and
        // leave it outside the measured time.
        grid->repaint();
        const qint64 searchNs = clock.nsecsElapsed();
        // Checked after the time is taken. A search that found nothing, or too much, would make
        // the figure meaningless.
        if (d->currentDataSet()->recordCount() != 1)
            state.SkipWithError("the exact search did not find its one row");
        clock.restart();
        reset->click();
        grid->repaint();
        const qint64 resetNs = clock.nsecsElapsed();
        // The result once more, without its statement.
        clock.restart();
        // CDS_Query still holds the row found above, so this measures handing over the data and
        // painting, with no statement run.
        d->SearchSource->setDataSet(d->CDS_Query);
        grid->repaint();
        const qint64 bindNs = clock.nsecsElapsed();
        state.PauseTiming();
        // The grid is showing the search result again, so the next round needs the whole table put
        // back, untimed.
        reset->click();
        state.ResumeTiming();
        // The library gets the sum of the three steps, while the summary keeps each of them apart.
        state.SetIterationTime((searchNs + resetNs + bindNs) / 1e9);
        f.searchMs.add(ms(searchNs));
        f.resetMs.add(ms(resetNs));
        f.searchBindMs.add(ms(bindNs));
    }
    Lookup::close(d);
}

void BM_ContainsSearch(benchmark::State& state)
{
    Table& t = table(int(state.range(0)));
    Figures& f = figures()[t.rows];
    Lookup lookup(t);
    lookup.cds.open();
    TFrmgetdata* d = lookup.show();
    // The second entry searches on the name, and the third radio button below asks for a contains
    // match.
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
        // With 10,000 rows the search should find 3 x 1,250 = 3,750.
        f.containsRows = d->currentDataSet()->recordCount();
        state.PauseTiming();
        // Back to the whole table and the search text entered again, both untimed, so every round
        // starts from the same state.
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
    // Runs one step and paints at once, timing the two together as a frame. Without the forced
    // repaint several steps could be merged into one paint.
    const auto frame = [&](const std::function<void()>& step) {
        QElapsedTimer clock;
        clock.start();
        step();
        grid->repaint();
        const double elapsed = ms(clock.nsecsElapsed());
        longest = std::max(longest, elapsed);
        total += elapsed;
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
        // The loop runs from 0 to 1000 inclusive, 1,001 frames, so it ends exactly at the bar's
        // maximum. With the 200 PageDown presses on each side, an iteration makes 1,401 frames.
        // The product is taken in 64 bits because 10,000,000 x 1000 does not fit an int.
        const int steps = 1000;
        for (int i = 0; i <= steps; ++i)
            frame([&] { bar->setValue(int(qint64(bar->maximum()) * i / steps)); });
        // Moves back from the end so that the last PageDown presses have rows to move through.
        // This move is in the total time but is not counted as a frame.
        lookup.cds.setRecNo(lookup.cds.recordCount() - 400);
        for (int i = 0; i < 200; ++i)
            frame([&] { QTest::keyClick(grid, Qt::Key_PageDown); });
        state.SetIterationTime(all.nsecsElapsed() / 1e9);
    }
    f.longestFrameMs = longest;
    // The mean covers step and paint of each frame, without the work between frames.
    f.meanFrameMs = frames ? total / frames : 0;
    state.counters["frames"] = frames;
    state.counters["longest_frame_ms"] = f.longestFrameMs;
    state.counters["mean_frame_ms"] = f.meanFrameMs;
    Lookup::close(d);
}

void registerAll()
{
    for (int rows : sizes()) {
        // Larger tables get fewer repetitions: 9 for 10,000 rows, 5 for 1,000,000 and 3 for
        // 10,000,000.
        const int reps = rows > 2000000 ? 3 : rows > 200000 ? 5 : 9;
        // One iteration in each of several repetitions, so the function starts afresh for every
        // sample, here with a new attachment.
        benchmark::RegisterBenchmark("raw fetch (client interface)", BM_RawFetch)
            ->Arg(rows)->Iterations(1)->Repetitions(reps)->ReportAggregatesOnly(true)
            ->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("plain Qt SQL loop", BM_PlainQtLoop)
            ->Arg(rows)->Iterations(1)->Repetitions(reps)->ReportAggregatesOnly(true)
            ->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("lookup: open to first paint", BM_LookupFirstPaint)
            ->Arg(rows)->Iterations(1)->Repetitions(reps)->ReportAggregatesOnly(true)
            ->UseManualTime()->Unit(benchmark::kMillisecond);
        // Many iterations in a single call, so the table is opened once and only the showing is
        // repeated.
        benchmark::RegisterBenchmark("lookup: re-show", BM_Reshow)
            ->Arg(rows)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("lookup: exact search, reset", BM_SearchAndReset)
            ->Arg(rows)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);
        // Here reps is the number of iterations within one call, unlike above, so the dataset is
        // opened once.
        if (rows <= 1000000)
            benchmark::RegisterBenchmark("lookup: contains search", BM_ContainsSearch)
                ->Arg(rows)->Iterations(reps)->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("lookup: scroll first to last", BM_ScrollToEnd)
            ->Arg(rows)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
}

void printSummary()
{
    std::printf("\ndriver %s; medians in ms (min-max where it matters)\n", qPrintable(driverKey()));
    std::printf("%-9s %7s %7s %7s %9s %7s %7s | %-17s %-17s %-17s %-17s | %9s %7s | %6s %6s\n", "rows", "raw", "plain",
                "open", "1st paint", "/raw", "/plain", "re-show", "exact search", "search: bind", "reset", "contains",
                "found", "scroll", "mean");
    // The map is ordered by its key, so the lines come out from the smallest table to the largest,
    // whatever order the sizes were given in.
    for (const auto& [rows, f] : figures()) {
        const double raw = f.rawMs.median();
        const double plain = f.plainMs.median();
        const double paint = f.firstPaintMs.median();
        // Median with the range in brackets: samples of 2, 3 and 10 ms give "3.00 (2.0-10.0)".
        const auto spread = [](const Samples& s) {
            return QStringLiteral("%1 (%2-%3)").arg(s.median(), 0, 'f', 2).arg(s.min(), 0, 'f', 1).arg(s.max(), 0, 'f', 1);
        };
        // A ratio is printed as 0 when its divisor has no samples. The converted texts are
        // temporaries that live until printf returns.
        std::printf("%-9d %7.1f %7.1f %7.1f %9.1f %7.2f %7.2f | %-17s %-17s %-17s %-17s | %9.0f %7d | %6.2f %6.2f\n", rows,
                    raw, plain, f.openMs.median(), paint, raw > 0 ? paint / raw : 0.0, plain > 0 ? paint / plain : 0.0,
                    qPrintable(spread(f.reshowMs)), qPrintable(spread(f.searchMs)), qPrintable(spread(f.searchBindMs)),
                    qPrintable(spread(f.resetMs)), f.containsMs.median(), f.containsRows, f.longestFrameMs, f.meanFrameMs);
    }
    std::printf("\nmemory (MB) %7s %10s %9s %6s %7s %8s\n", "raw", "plain peak", "open peak", "peak", "dataset", "peak/raw");
    for (const auto& [rows, f] : figures()) {
        const double raw = tables()[rows].rawBytes / (1024.0 * 1024.0);
        const double peak = f.peakMb.median();
        std::printf("%-11d %7.1f %10.1f %9.1f %6.1f %7.1f %8.2f\n", rows, raw, f.plainPeakMb.median(),
                    f.openPeakMb.median(), peak, f.cdsMb, raw > 0 ? peak / raw : 0.0);
    }
    std::printf("raw: the client library's fetch loop; /raw, /plain: first paint over them (goal: <= 1.2 x raw at\n"
                "1,000,000 rows); re-show, exact search, search: bind, reset: to the grid painted again; exact search\n"
                "includes its statement (a LIKE on a parameter reads the whole table), search: bind is its result given\n"
                "to the grid again on its own (goal for re-show, search: bind and reset: the same at every size, re-show\n"
                "under 10 ms at 10,000,000 rows); scroll: longest and mean frame; peak/raw: peak growth over the raw\n"
                "text (target < 3; raw text is counted up to 1,000,000 rows)\n");
}

// Our own flags, taken out before the benchmark library sees the rest.
bool takeOwnFlags(int& argc, char** argv)
{
    // Arguments to keep are moved down over those taken out, starting after the program name. The
    // write position cannot pass the read position, so nothing unread is overwritten.
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes both "--sizes=N" and "--sizes N", and in the second form also steps i past the
        // value. A flag that comes last without a value gives null and is left for the benchmark
        // library.
        const auto value = [&](const char* flag) -> const char* {
            const std::string f = std::string(flag) + "=";
            if (a.rfind(f, 0) == 0)
                return argv[i] + f.size();
            if (a == flag && i + 1 < argc)
                return argv[++i];
            return nullptr;
        };
        if (const char* v = value("--sizes")) {
            // A given list replaces the default one. Entries that are not positive numbers are
            // dropped, so "10000,x,-5" leaves just 10000.
            sizes().clear();
            for (const QByteArray& n : QByteArray(v).split(','))
                if (n.toInt() > 0)
                    sizes().push_back(n.toInt());
        } else if (const char* d = value("--driver")) {
            driverKey() = QString::fromLatin1(d);
        } else {
            argv[out++] = argv[i];
        }
    }
    argc = out;
    // False when no usable size is left, which makes main() print the usage and stop.
    return !sizes().empty();
}

} // namespace

int main(int argc, char** argv)
{
    if (!takeOwnFlags(argc, argv)) {
        std::fprintf(stderr, "usage: bench_lookup [--sizes N,N,...] [--driver QIBASE|VANTRELFB] [benchmark flags]\n");
        return 2;
    }
    bench::quietQtNoise();
    // Runs before the QApplication exists, so process-wide settings are in place when it starts.
    fixture::initProcess();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    // Adds the build's folder to the places where Qt looks for plugins.
    QCoreApplication::addLibraryPath(fixture::binaryDir());
    benchmark::Initialize(&argc, argv);
    // Needs the final sizes, and must come before the run, which sees only what is registered.
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    // The map itself is never deleted, so the databases are destroyed here, while the application
    // object still exists.
    tables().clear();
    return 0;
}
