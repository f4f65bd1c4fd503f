// Our Firebird driver (VANTRELFB) against Qt's QIBASE and against the same calls made directly on the
// client library's object interface, on an embedded file and through a private loopback server:
//   months:   the twelve month statements of one query button press, prepared once, run twelve times
//   ACC_KIND: "select * from ACC_KIND", 100,000 rows read to the end, every value taken
// over 1,000,000 ACC_MAST rows (2,000 accounts x 10 years). Prints medians and the ratios.
//
// Usage: bench_fbdriver [benchmark flags]; the data is generated afresh in a temporary folder.

#include <benchmark/benchmark.h>

#include "fbdriver/FbRef.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

#include <firebird/Interface.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Firebird;

namespace {

// Builds a database, then times two reads on it, the month totals of one account and the full
// ACC_KIND list, as an embedded file and through a server. main generates the data, starts the
// server with a copy of the file, opens the connections of both places, checks that their totals
// agree and only then registers and runs the benchmarks. monthsQt and kindsQt do the work through
// a QSqlDatabase, PlainClient through Firebird's interfaces, with the same statements and
// constants. RatioReporter gathers the times under the names registerWays composes, so both have
// to spell those names alike. A step that fails ends the program through die.
constexpr char kMonthSql[] = "select sum(R_AMOUNT) from ACC_MAST where YY = ? and MM = ? and ACC_NO = ? group by MM";
constexpr char kKindSql[] = "select * from ACC_KIND";
// Two digits with a leading zero, because MM is char(2) and the generator writes it with lpad.
constexpr const char* kMonths[12] = {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12"};
constexpr char kYear[] = "2020";
// Has to lie within what kGenerate produces: accounts 4000 to 5999, years 2016 to 2025. For 4321
// the quotient i / 120 must be 321, 2321, 4321, 6321 or 8321, and a block of 120 rows holds each
// year and month once, so every month statement sums five rows.
constexpr char kAccount[] = "4321";

// Used only when the schema file cannot be opened. The index covers exactly the three columns of
// the month statement's where clause.
const char kFallbackSchema[] =
    "create table ACC_KIND (ACC_NO varchar(20) not null primary key, ACC_NAME varchar(25), KIND_CODE char(1),\n"
    "  KIND_CODE_NAME varchar(10));\n"
    "create table ACC_MAST (YY char(4), MM char(2), ACC_NO varchar(20), R_AMOUNT numeric(15,2));\n"
    "create index IX_ACC_MAST_ACC_YY_MM on ACC_MAST (ACC_NO, YY, MM);\n";

// The leading commit makes the new tables usable by the block that follows, and "set term" lets
// the block contain semicolons. Row i = 1 gets year 2017, month 01, account 4000 and (7919 -
// 1000000) / 100 = -9920.81; amounts stay within -10000.00 and 10000.00. ACC_KIND row 42 gets code
// 000042 and kind 3. The index was created on an empty table, so its statistics are recomputed
// after the load; otherwise the optimizer would plan with the selectivity of no rows.
const char kGenerate[] =
    "commit;\n"
    "set term ^;\n"
    "execute block as\n"
    "declare i integer = 0;\n"
    "declare n varchar(63);\n"
    "begin\n"
    "  while (i < 1000000) do begin\n"
    "    insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT) values (2016 + mod(:i, 10),\n"
    "      lpad(mod(:i / 10, 12) + 1, 2, '0'), 4000 + mod(:i / 120, 2000), (mod(:i * 7919, 2000001) - 1000000) / 100.0);\n"
    "    i = i + 1;\n"
    "  end\n"
    "  i = 0;\n"
    "  while (i < 100000) do begin\n"
    "    insert into ACC_KIND (ACC_NO, ACC_NAME, KIND_CODE, KIND_CODE_NAME)\n"
    "      values (lpad(:i, 6, '0'), '科目名稱' || :i, mod(:i, 8) + 1, '類別' || mod(:i, 8));\n"
    "    i = i + 1;\n"
    "  end\n"
    "end^\n"
    "set term ;^\n"
    "commit;\n"
    "set term ^;\n"
    "execute block as declare n varchar(63); begin\n"
    "  for select trim(rdb$index_name) from rdb$indices where rdb$relation_name = 'ACC_MAST' into :n do\n"
    "    execute statement 'set statistics index ' || n;\n"
    "end^\n"
    "set term ;^\n"
    "commit;\n";

// Does not return, so callers go straight on after it without a branch for the failed case.
void die(const QString& what)
{
    std::fprintf(stderr, "bench_fbdriver: %s\n", qPrintable(what));
    std::exit(1);
}

// Progress goes to stderr, which keeps stdout for the benchmark tables.
void note(const QString& what)
{
    std::fprintf(stderr, "bench_fbdriver: %s\n", qPrintable(what));
}

// A file that cannot be opened gives the same empty string as an empty one. Trimming drops a final
// line break, which would otherwise end up inside the connection string or the credentials.
QString readTrimmed(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

// Runs a whole script in one isql-fb process and returns only when it succeeded. The script file
// is overwritten on each call.
void isql(const QString& script, const QString& folder)
{
    const QString path = folder + QStringLiteral("/script.sql");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        die(QStringLiteral("cannot write ") + path);
    f.write(script.toUtf8());
    // Closing flushes the buffered text to disk before the other process reads it.
    f.close();
    QProcess p;
    // Merged, so that the error text is part of what readAll hands to die.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // -b stops at the first failing statement and makes the exit code show it; -ch UTF8 has the
    // Chinese literals read in the encoding they were written in.
    p.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                                        QStringLiteral("-i"), path});
    // Waits up to ten minutes for the load. A program that could not be started also gives false
    // here.
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        die(QStringLiteral("isql-fb failed: ") + QString::fromUtf8(p.readAll()));
}

// The same client calls the driver makes, without Qt: read-only read-committed transactions, the
// first run's committed when its rows are read, the one for the later runs when the statement goes.
class PlainClient
{
public:
    explicit PlainClient(IMaster* master)
        : m_master(master)
        , m_status(master->getStatus())
        , m_st(m_status)
    {
    }

    ~PlainClient()
    {
        // A successful detach also releases the attachment interface, so closed() is called only
        // when the status holds no error. The status is disposed of last because detach still
        // reports into it.
        if (m_attachment) {
            m_attachment->detach(&m_st);
            if (!(m_st.getState() & IStatus::STATE_ERRORS))
                m_attachment.closed();
        }
        if (m_status)
            m_status->dispose();
    }

    void open(const QString& database, const QString& user, const QString& password)
    {
        // The parameter block is a version byte followed by entries of tag, one length byte and
        // the value: "SYSDBA" becomes the tag, 6 and six characters. The single length byte limits
        // a value to 255 bytes.
        std::string dpb(1, char(isc_dpb_version1));
        const auto add = [&](int tag, const QByteArray& v) {
            dpb += char(tag);
            dpb += char(v.size());
            dpb.append(v.constData(), size_t(v.size()));
        };
        add(isc_dpb_user_name, user.toUtf8());
        add(isc_dpb_password, password.toUtf8());
        // Makes the client deliver text as UTF-8, which kinds() relies on when it decodes.
        add(isc_dpb_lc_ctype, QByteArrayLiteral("UTF8"));
        const FbRef<IProvider> provider(m_master->getDispatcher());
        m_attachment.reset(provider->attachDatabase(&m_st, database.toUtf8().constData(), unsigned(dpb.size()),
                                                    reinterpret_cast<const unsigned char*>(dpb.data())));
        check("attach");
    }

    // Prepares once, runs the statement for twelve months and returns the sum of their totals. Two
    // transactions serve one call: the first covers the prepare and month 01, the second months 02
    // to 12.
    double months()
    {
        ITransaction* t = start();
        // The 0 says the text ends at its null character and the 3 is the SQL dialect. Prefetching
        // the metadata with the prepare spares further round trips when it is asked for below.
        IStatement* s = m_attachment->prepare(&m_st, t, 0, kMonthSql, 3, IStatement::PREPARE_PREFETCH_METADATA);
        check("prepare");
        const FbRef<IMessageMetadata> in(s->getInputMetadata(&m_st));
        const FbRef<IMessageMetadata> out(s->getOutputMetadata(&m_st));
        std::vector<unsigned char> inBuffer(in->getMessageLength(&m_st));
        std::vector<unsigned char> outBuffer(out->getMessageLength(&m_st));
        // Looked up once, as the row layout stays the same for all twelve runs.
        const unsigned outOffset = out->getOffset(&m_st, 0);
        const unsigned outNull = out->getNullOffset(&m_st, 0);
        double total = 0;
        for (int m = 0; m < 12; ++m) {
            if (!t)
                t = start();
            setText(in.get(), inBuffer.data(), 0, kYear);
            setText(in.get(), inBuffer.data(), 1, kMonths[m]);
            setText(in.get(), inBuffer.data(), 2, kAccount);
            IResultSet* rs = s->openCursor(&m_st, t, in.get(), inBuffer.data(), out.get(), 0);
            check("open");
            // Because of "group by MM" a month without rows yields no row at all, not a row
            // holding null, so the loop may run zero times and add nothing.
            while (rs->fetchNext(&m_st, outBuffer.data()) == IStatus::RESULT_OK) {
                short null;
                std::memcpy(&null, outBuffer.data() + outNull, sizeof null);
                ISC_INT64 v;
                // The sum is read as a scaled integer: with two decimals, 123456 means 1234.56.
                // Copying the bytes avoids any demand on the buffer's alignment.
                std::memcpy(&v, outBuffer.data() + outOffset, sizeof v);
                if (!null)
                    total += double(v) / 100;
            }
            check("fetch");
            // A successful close also releases the result set, as commit and free do for their
            // interfaces, so no release call follows.
            rs->close(&m_st);
            // The prepared statement outlives this transaction. Setting t to null makes the next
            // pass start the second one, which then stays open until the statement is freed.
            if (m == 0) {
                t->commit(&m_st);
                t = nullptr;
                check("commit");
            }
        }
        s->free(&m_st);
        if (t)
            t->commit(&m_st);
        check("end");
        return total;
    }

    // Turns every value that is not null into a QString, as kindsQt does, so that the cost of the
    // conversion is part of both measurements. The returned count of characters gives the
    // benchmark a result that depends on each value.
    qsizetype kinds()
    {
        ITransaction* t = start();
        IStatement* s = m_attachment->prepare(&m_st, t, 0, kKindSql, 3, IStatement::PREPARE_PREFETCH_METADATA);
        check("prepare");
        const FbRef<IMessageMetadata> out(s->getOutputMetadata(&m_st));
        const unsigned count = out->getCount(&m_st);
        struct Col {
            unsigned type, offset, nullOffset, length;
        };
        // The layout is copied out of the metadata first; asking the interface inside the loop
        // would add calls for each of the 400,000 values.
        std::vector<Col> cols(count);
        for (unsigned i = 0; i < count; ++i)
            cols[i] = {out->getType(&m_st, i), out->getOffset(&m_st, i), out->getNullOffset(&m_st, i), out->getLength(&m_st, i)};
        std::vector<unsigned char> row(out->getMessageLength(&m_st));
        IResultSet* rs = s->openCursor(&m_st, t, nullptr, nullptr, out.get(), 0);
        check("open");
        qsizetype chars = 0;
        while (rs->fetchNext(&m_st, row.data()) == IStatus::RESULT_OK) {
            for (const Col& c : cols) {
                short null;
                std::memcpy(&null, row.data() + c.nullOffset, sizeof null);
                if (null)
                    continue;
                const char* p = reinterpret_cast<const char*>(row.data() + c.offset);
                QString value;
                // A varying value starts with a two-byte length, so 000042 is a 6 followed by six
                // characters from p + 2. A fixed one has no length and is taken at its full byte
                // width, with the blanks that pad it.
                if (c.type == SQL_VARYING) {
                    unsigned short n;
                    std::memcpy(&n, p, sizeof n);
                    value = QString::fromUtf8(p + 2, n);
                } else {
                    value = QString::fromUtf8(p, c.length);
                }
                chars += value.size();
            }
        }
        check("fetch");
        rs->close(&m_st);
        s->free(&m_st);
        t->commit(&m_st);
        check("end");
        return chars;
    }

private:
    // Read-only, and with record versions: a read takes the latest committed version of a row
    // instead of waiting for a writer. The caller has to end the transaction it gets.
    ITransaction* start()
    {
        static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                            isc_tpb_wait};
        ITransaction* t = m_attachment->startTransaction(&m_st, sizeof tpb, tpb);
        check("start");
        return t;
    }

    // Writes one parameter in the form the metadata asks for. The text must not be longer than the
    // parameter, which holds for the constants used: four characters for YY, two for MM, four for
    // ACC_NO.
    void setText(IMessageMetadata* in, unsigned char* buffer, unsigned index, const char* text)
    {
        const unsigned type = in->getType(&m_st, index);
        const unsigned length = in->getLength(&m_st, index);
        unsigned char* p = buffer + in->getOffset(&m_st, index);
        const size_t n = std::strlen(text);
        if (type == SQL_VARYING) {
            const unsigned short len = static_cast<unsigned short>(n);
            std::memcpy(p, &len, sizeof len);
            std::memcpy(p + 2, text, n);
        } else {
            // Blanks fill the whole field first, so what lies behind a shorter text is padding, as
            // char values need.
            std::memset(p, ' ', length);
            std::memcpy(p, text, n);
        }
        // Zero marks the parameter as present; -1 would mean null.
        const short notNull = 0;
        std::memcpy(buffer + in->getNullOffset(&m_st, index), &notNull, sizeof notNull);
    }

    // This status wrapper type does not throw, so a failed call shows only when its state is
    // tested here. Warnings alone do not count as errors.
    void check(const char* what)
    {
        if (m_st.getState() & IStatus::STATE_ERRORS) {
            char text[1024];
            m_master->getUtilInterface()->formatStatus(text, sizeof text, &m_st);
            die(QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(text)));
        }
    }

    IMaster* m_master;
    // Declared before m_st, which is built on it: members are initialised in the order of their
    // declaration.
    IStatus* m_status;
    CheckStatusWrapper m_st;
    FbRef<IAttachment> m_attachment;
};

// The texts as the form has them: made once, not per statement.
struct MonthTexts {
    QString sql = QString::fromLatin1(kMonthSql);
    QString year = QString::fromLatin1(kYear);
    QString account = QString::fromLatin1(kAccount);
    QStringList months;
    MonthTexts()
    {
        for (const char* m : kMonths)
            months << QString::fromLatin1(m);
    }
};

// The Qt counterpart of PlainClient::months. The query lives for one call, so the prepare is
// inside the measured time here as it is there.
double monthsQt(const QSqlDatabase& db, const MonthTexts& texts)
{
    QSqlQuery q(db);
    // Rows are read once from first to last, so the driver need not keep them for going back.
    q.setForwardOnly(true);
    if (!q.prepare(texts.sql))
        die(q.lastError().text());
    double total = 0;
    for (const QString& month : texts.months) {
        q.bindValue(0, texts.year);
        q.bindValue(1, month);
        q.bindValue(2, texts.account);
        if (!q.exec())
            die(q.lastError().text());
        // A null total converts to 0, which gives the same sum as the plain route's skipping of
        // nulls.
        while (q.next())
            total += q.value(0).toDouble();
    }
    return total;
}

qsizetype kindsQt(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QString::fromLatin1(kKindSql)))
        die(q.lastError().text());
    qsizetype chars = 0;
    while (q.next()) {
        // ACC_KIND has four columns, and "select *" returns them all.
        for (int i = 0; i < 4; ++i)
            chars += q.value(i).toString().size();
    }
    // next() returns false at the end and on an error alike. Without this test a read cut short
    // would pass as a fast one.
    if (q.lastError().isValid())
        die(q.lastError().text());
    return chars;
}

QSqlDatabase openQt(const QString& driver, const QString& connection, const QString& database, const QString& user,
                    const QString& password)
{
    // The name has to be unique in the process: adding a second connection under the same name
    // replaces the first. No host is set, since for the server it is part of the database name.
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, connection);
    db.setDatabaseName(database);
    if (driver == QLatin1String("VANTRELFB"))
        db.setConnectOptions(QStringLiteral("CHARSET=UTF8"));
    if (!db.open(user, password))
        die(connection + QStringLiteral(": ") + db.lastError().text());
    return db;
}

// Console output as usual, then the medians side by side with their ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // With repetitions the library supplies aggregates, of which the median is kept. A run without
    // repetitions has none, so its single time is kept as the fallback.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            const std::string name = r.run_name.function_name;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                m_medians[name] = r.GetAdjustedRealTime();
            else if (r.run_type == Run::RT_Iteration && !m_medians.count(name + "#median"))
                m_single[name] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        std::printf("\nmedians (months: us per button press; ACC_KIND: ms per full read)\n");
        std::printf("%-22s %12s %12s %12s %12s %12s\n", "", "ours", "QIBASE", "plain", "ours/QIBASE", "ours/plain");
        for (const char* work : {"months", "ACC_KIND"}) {
            for (const char* where : {"embedded", "server"}) {
                const std::string base = std::string(work) + "/" + where + "/";
                const double ours = time(base + "ours");
                const double qibase = time(base + "QIBASE");
                const double plain = time(base + "plain");
                // A time of 0 means this benchmark did not run, for instance because a filter left
                // it out, and its line is dropped. Without QIBASE the line stays, with 0.0 as its
                // time and ratio. As an example, 220 for ours, 250 for QIBASE and 200 for plain
                // print as 0.88 and 1.10.
                if (ours <= 0)
                    continue;
                const std::string label = std::string(work) + ", " + where;
                std::printf("%-22s %12.1f %12.1f %12.1f %12.2f %12.2f\n", label.c_str(), ours, qibase, plain,
                            qibase > 0 ? ours / qibase : 0.0, plain > 0 ? ours / plain : 0.0);
            }
        }
        std::printf("targets: ours/QIBASE <= 1.00, ours/plain <= 1.10\n");
        ConsoleReporter::Finalize();
    }

private:
    // The median if there is one, else the single run, else 0 for "not measured".
    double time(const std::string& name) const
    {
        const auto m = m_medians.find(name);
        if (m != m_medians.end())
            return m->second;
        const auto s = m_single.find(name);
        return s != m_single.end() ? s->second : 0.0;
    }

    // Keyed by registered name, such as "months/embedded/ours". The times are in the unit set at
    // registration, which the heading in Finalize states in words.
    std::map<std::string, double> m_medians;
    std::map<std::string, double> m_single;
};

} // namespace

// Several runs and only their summary, unless told otherwise; interleaved, so that a slow spell of
// the machine does not fall on one way only.
void initializeBenchmark(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    bool reps = false;
    // Compares the first 23 characters, the length of the flag's name, so any value after it
    // matches. A caller who sets the repetitions gets none of the three flags below.
    for (int i = 1; i < argc; ++i)
        reps = reps || std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
    static char repetitions[] = "--benchmark_repetitions=9";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (!reps) {
        args.push_back(repetitions);
        args.push_back(aggregates);
        args.push_back(interleave);
    }
    // Counted before the closing null pointer is added, since argc does not include it.
    int benchArgc = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&benchArgc, args.data());
}

// The month totals and the account kinds of one place, through our driver, QIBASE (when there is
// one) and plain calls on the client library.
void registerWays(const char* label, const QSqlDatabase& ours, const QSqlDatabase& theirs, bool qibase,
                  PlainClient* plain, const MonthTexts& texts)
{
    // Finalize looks the results up by these same strings; a name changed in one place only would
    // lose its line in the table.
    const std::string months = std::string("months/") + label + "/";
    const std::string kinds = std::string("ACC_KIND/") + label + "/";
    // The connection is captured as a copy of the handle, but texts by reference and plain as a
    // bare pointer, so both must live until the benchmarks have run. Real time is used because the
    // server works in another process, whose effort this process's CPU time would not show.
    benchmark::RegisterBenchmark((months + "ours").c_str(), [ours, &texts](benchmark::State& s) {
        for (auto _ : s)
            benchmark::DoNotOptimize(monthsQt(ours, texts));
    })->Unit(benchmark::kMicrosecond)->UseRealTime();
    if (qibase) {
        benchmark::RegisterBenchmark((months + "QIBASE").c_str(), [theirs, &texts](benchmark::State& s) {
            for (auto _ : s)
                benchmark::DoNotOptimize(monthsQt(theirs, texts));
        })->Unit(benchmark::kMicrosecond)->UseRealTime();
    }
    benchmark::RegisterBenchmark((months + "plain").c_str(), [plain](benchmark::State& s) {
        for (auto _ : s)
            benchmark::DoNotOptimize(plain->months());
    })->Unit(benchmark::kMicrosecond)->UseRealTime();

    // In milliseconds, since one iteration reads 100,000 rows.
    benchmark::RegisterBenchmark((kinds + "ours").c_str(), [ours](benchmark::State& s) {
        for (auto _ : s)
            benchmark::DoNotOptimize(kindsQt(ours));
    })->Unit(benchmark::kMillisecond)->UseRealTime();
    if (qibase) {
        benchmark::RegisterBenchmark((kinds + "QIBASE").c_str(), [theirs](benchmark::State& s) {
            for (auto _ : s)
                benchmark::DoNotOptimize(kindsQt(theirs));
        })->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    benchmark::RegisterBenchmark((kinds + "plain").c_str(), [plain](benchmark::State& s) {
        for (auto _ : s)
            benchmark::DoNotOptimize(plain->kinds());
    })->Unit(benchmark::kMillisecond)->UseRealTime();
}

int main(int argc, char** argv)
{
    // Comes before the costly steps, so that --help ends the program before any data is generated.
    initializeBenchmark(argc, argv);

    QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/vantrel-bench-XXXXXX"));
    if (!temp.isValid())
        die(QStringLiteral("no temporary folder"));
    // Folder and variable are ready before isql-fb starts and the client library is loaded: a
    // child process inherits the environment as it is at its start.
    QDir(temp.path()).mkpath(QStringLiteral("lock"));
    // Every process that opens the embedded file shares one lock folder.
    qputenv("FIREBIRD_LOCK", QFile::encodeName(temp.path() + QStringLiteral("/lock")));

    QCoreApplication app(argc, argv);
    // Has to precede the first question about drivers, or the plugin in the build folder would not
    // be found.
    QCoreApplication::addLibraryPath(QStringLiteral(VANTREL_BINARY_DIR));
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("VANTRELFB")))
        die(QStringLiteral("VANTRELFB not found under " VANTREL_BINARY_DIR "/sqldrivers"));
    const bool qibase = QSqlDatabase::isDriverAvailable(QStringLiteral("QIBASE"));

    note(QStringLiteral("generating 1,000,000 ACC_MAST and 100,000 ACC_KIND rows..."));
    const QString file = temp.path() + QStringLiteral("/bench.fdb");
    QFile schemaFile(QStringLiteral(VANTREL_SCHEMA_SQL));
    const QString schema = schemaFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(schemaFile.readAll())
                                                                : QString::fromUtf8(kFallbackSchema);
    // arg() is applied to the create statement alone, so a percent sign in the schema or the
    // generator is left as it is.
    isql(QStringLiteral("create database '%1' user 'SYSDBA' page_size 8192 default character set UTF8;\n").arg(file) + schema
             + QString::fromUtf8(kGenerate),
         temp.path());

    note(QStringLiteral("starting a private server..."));
    const QString script = QStringLiteral(VANTREL_FBSERVER_SCRIPT);
    const QString serverDir = temp.path() + QStringLiteral("/server");
    if (QProcess::execute(QStringLiteral("bash"), {script, QStringLiteral("start"), serverDir}) != 0)
        die(QStringLiteral("the private server did not start"));
    const QString serverFile = serverDir + QStringLiteral("/db/bench.fdb");
    // The file is copied after isql-fb has ended and before any connection opens it, so the copy
    // is consistent and both places hold identical rows.
    if (!QFile::copy(file, serverFile))
        die(QStringLiteral("cannot copy the database for the server"));
    const QString serverName = QStringLiteral("127.0.0.1/%1:%2").arg(readTrimmed(serverDir + QStringLiteral("/port")), serverFile);
    const QString serverUser = readTrimmed(serverDir + QStringLiteral("/user"));
    const QString serverPassword = readTrimmed(serverDir + QStringLiteral("/password"));

    QLibrary client(QStringLiteral("libfbclient.so.2"));
    using MasterFunction = IMaster* (*)();
    // resolve() loads the library when needed and returns null if either the library or the
    // function is missing.
    const auto entry = reinterpret_cast<MasterFunction>(client.resolve("fb_get_master_interface"));
    if (!entry)
        die(QStringLiteral("libfbclient.so.2 not usable"));
    IMaster* master = entry();

    {
        struct Where {
            const char* label;
            QString database, user, password;
        };
        const Where places[] = {
            {"embedded", file, QStringLiteral("SYSDBA"), QStringLiteral("embedded")},
            {"server", serverName, serverUser, serverPassword},
        };
        // Declared outside the loop because the registered benchmarks refer to it.
        const MonthTexts texts;
        std::vector<QSqlDatabase> dbs;
        // Held through pointers, so a client stays at its address when the vector grows; the
        // benchmarks keep that address.
        std::vector<std::unique_ptr<PlainClient>> plains;
        for (const Where& w : places) {
            const QString tag = QLatin1String(w.label);
            QSqlDatabase ours = openQt(QStringLiteral("VANTRELFB"), QStringLiteral("ours-") + tag, w.database, w.user, w.password);
            dbs.push_back(ours);
            QSqlDatabase theirs;
            if (qibase) {
                theirs = openQt(QStringLiteral("QIBASE"), QStringLiteral("qibase-") + tag, w.database, w.user, w.password);
                dbs.push_back(theirs);
            }
            plains.push_back(std::make_unique<PlainClient>(master));
            PlainClient* plain = plains.back().get();
            plain->open(w.database, w.user, w.password);
            // Every way must read the same totals.
            const double total = monthsQt(ours, texts);
            // The doubles are compared exactly. That works because each way adds the twelve
            // monthly sums in the same order, from 01 to 12.
            if (plain->months() != total || (qibase && monthsQt(theirs, texts) != total))
                die(QStringLiteral("the three ways disagree on the month totals"));
            registerWays(w.label, ours, theirs, qibase, plain, texts);
        }

        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        // The registered runs hold copies of the connections.
        benchmark::ClearRegisteredBenchmarks();
        benchmark::Shutdown();

        plains.clear();
        for (QSqlDatabase& db : dbs)
            db.close();
        // Drops the last handles, together with those local to the block, so that removeDatabase
        // below finds no connection still in use.
        dbs.clear();
    }
    for (const QString& name : QSqlDatabase::connectionNames())
        QSqlDatabase::removeDatabase(name);
    // Stopped last, when the connections to it have been closed.
    QProcess::execute(QStringLiteral("bash"), {script, QStringLiteral("stop"), serverDir});
    return 0;
}
