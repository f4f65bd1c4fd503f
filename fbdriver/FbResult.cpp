/*
 * Runs one prepared statement at a time and hands its rows to Qt. A prepare fills the statement,
 * its columns and its parameters; exec binds, then run opens a cursor or executes at once, and
 * m_rows records where rows come from. readRow moves one row from there into the buffer of
 * m_columns, which data decodes on demand, or into m_cache when rows are kept for going back. The
 * way down is fixed: cursor, statement, transaction. The connection is looked up through the
 * driver at each use, because it can go away while the result lives on.
 */
#include "fbdriver/FbResult.h"

#include "fbdriver/FbCodec.h"
#include "fbdriver/FbConnection.h"
#include "fbdriver/FbDriver.h"

#include <firebird/Interface.h>

#include <limits>

using namespace Firebird;

FbResult::FbResult(const FbDriver* driver)
    : QSqlResult(driver)
{
    // Registers the result, so that the driver can have its handles released before it detaches;
    // the destructor takes it off again.
    driver->addResult(this);
}

FbResult::~FbResult()
{
    releaseHandles();
    if (const auto* d = static_cast<const FbDriver*>(driver()))
        d->removeResult(this);
}

FbConnection* FbResult::connection() const
{
    const auto* d = static_cast<const FbDriver*>(driver());
    return d ? d->connection() : nullptr;
}

FbColumns::Reader FbResult::reader() const
{
    // Built for each use, since the transaction changes between runs and the caller may change the
    // precision policy between rows.
    return FbColumns::Reader{connection(), m_transaction.get(), numericalPrecisionPolicy(), driver()};
}

QVariant FbResult::handle() const
{
    // The pointer is only lent: m_statement goes on owning it. It is null when nothing is
    // prepared.
    return QVariant::fromValue(static_cast<void*>(m_statement.get()));
}

// Returns false so that a caller can report and leave in one statement. Call it before any
// clean-up that uses the connection, while the error of the failed call is still there to take.
bool FbResult::fail(const QString& driverText, QSqlError::ErrorType type)
{
    FbConnection* c = connection();
    setLastError(c ? c->takeError(driverText, type) : QSqlError(driverText, QString(), type));
    return false;
}

bool FbResult::failNotOpen()
{
    // A connection that broke keeps its own error, which says more than that the database is not
    // open.
    FbConnection* c = connection();
    if (c && c->isLost())
        setLastError(c->lostError());
    else
        setLastError(QSqlError(QStringLiteral("Database not open"), QString(), QSqlError::ConnectionError));
    return false;
}

void FbResult::report(const QSqlError& error)
{
    // An invalid error means that nothing went wrong, and must not wipe out an error set earlier.
    if (error.isValid())
        setLastError(error);
}

void FbResult::releaseHandles()
{
    // Without a connection the driver is gone, and has already told us to let go.
    releaseStatement();
}

void FbResult::releaseStatement()
{
    FbConnection* c = connection();
    if (!c)
        return;
    finishRows();
    c->freeStatement(m_statement);
    // finishRows does not end the transaction in two cases: a statement that was prepared but not
    // run, and one run more than once. Both end here, after the statement is freed.
    c->endTransaction(m_transaction);
    m_params.clear();
    m_columns.clear();
    m_cache.clear();
    m_values.clear();
    m_useValues = false;
    // With an old count left here, the first run of the next statement would pass for a repeated
    // one and hold on to its transaction.
    m_runs = 0;
}

bool FbResult::reset(const QString& query)
{
    return prepare(query) && exec();
}

bool FbResult::prepare(const QString& query)
{
    releaseStatement();
    setActive(false);
    setAt(QSql::BeforeFirstRow);
    // A failure can come after the transaction or the statement was obtained, so whatever is there
    // is let go at once.
    if (!prepareStatement(query)) {
        releaseStatement();
        return false;
    }
    // Output columns decide, not the kind of statement: a procedure that returns values counts as
    // a select too.
    setSelect(!m_columns.isEmpty());
    return true;
}

bool FbResult::prepareStatement(const QString& query)
{
    FbConnection* c = connection();
    if (!c || !c->attachment() || c->isLost())
        return failNotOpen();
    // Preparing needs a transaction. Outside snapshot mode the first exec goes on to use this same
    // one.
    if (!m_transaction && !(m_transaction = c->startTransaction()))
        return fail(QStringLiteral("Unable to start a transaction"));
    const QByteArray sql = c->codec()->fromUnicode(query);
    // Prefetching brings the descriptions of parameters and columns along with the prepare, which
    // saves describe further round trips.
    m_statement.reset(c->attachment()->prepare(c->status(), m_transaction.get(), unsigned(sql.size()), sql.constData(),
                                               unsigned(c->settings().dialect), IStatement::PREPARE_PREFETCH_METADATA));
    if (c->failed())
        return fail(QStringLiteral("Unable to prepare statement"));
    m_statementType = m_statement->getType(c->status());
    // Decides in run between openCursor and execute. A SELECT has a cursor; EXECUTE PROCEDURE
    // gives its one row at once.
    m_hasCursor = (m_statement->getFlags(c->status()) & IStatement::FLAG_HAS_CURSOR) != 0;
    if (c->failed())
        return fail(QStringLiteral("Unable to prepare statement"));
    switch (m_statementType) {
    case isc_info_sql_stmt_start_trans:
    case isc_info_sql_stmt_commit:
    case isc_info_sql_stmt_rollback:
    case isc_info_sql_stmt_savepoint:
        // Our transactions are our own: a statement must not end or split them.
        setLastError(QSqlError(QStringLiteral("Unable to prepare statement"),
                               QStringLiteral("Transaction statements are not supported"), QSqlError::StatementError));
        return false;
    default:
        break;
    }
    if (!describe())
        return false;
    if (c->settings().snapshot) {
        // A snapshot taken now would be stale by the time of exec.
        c->endTransaction(m_transaction);
    }
    return true;
}

bool FbResult::describe()
{
    FbConnection* c = connection();
    CheckStatusWrapper* st = c->status();
    // Both descriptions are held by FbRef, so an early return releases them. The moves below hand
    // them over to m_columns and m_params.
    FbRef<IMessageMetadata> in(m_statement->getInputMetadata(st));
    if (c->failed())
        return fail(QStringLiteral("Unable to describe parameters"));
    FbRef<IMessageMetadata> out(m_statement->getOutputMetadata(st));
    if (c->failed())
        return fail(QStringLiteral("Unable to describe columns"));
    if (!m_columns.describe(c, std::move(out)))
        return fail(QStringLiteral("Unable to describe columns"));
    if (!m_params.describe(c, std::move(in)))
        return fail(QStringLiteral("Unable to describe parameters"));
    return true;
}

bool FbResult::exec()
{
    FbConnection* c = connection();
    // The cursor of the run before must be closed first, while m_runs still counts that run:
    // statementDone decides by it whether the transaction stays.
    finishRows();
    setActive(false);
    setAt(QSql::BeforeFirstRow);
    m_cache.clear();
    m_values.clear();
    m_useValues = false;
    m_affected = -1;
    if (!c || !c->attachment() || c->isLost())
        return failNotOpen();
    if (!m_statement) {
        setLastError(QSqlError(QStringLiteral("Unable to execute statement"), QStringLiteral("No statement prepared"),
                               QSqlError::StatementError));
        return false;
    }
    // Read once per run, so that all fetches of this run agree on where the rows are, even if the
    // flag is changed between them.
    m_cached = !isForwardOnly();
    // Counted before anything can fail, as statementDone goes by it. Outside snapshot mode, run 1
    // ends its transaction, run 2 starts another and keeps it, and run 3 uses that one again.
    ++m_runs;

    if (!m_transaction && !(m_transaction = c->startTransaction()))
        return fail(QStringLiteral("Unable to start a transaction"));

    IMessageMetadata* inMeta = nullptr;
    // Also entered when values were bound to a statement without parameters, so that bind gets to
    // see them. With neither, inMeta stays null and run passes no input message.
    if (m_params.count() > 0 || !boundValues().isEmpty()) {
        if (!bindParameters(&inMeta)) {
            statementDone();
            return false;
        }
    }
    if (!run(inMeta)) {
        statementDone();
        return false;
    }
    setSelect(!m_columns.isEmpty());
    setActive(true);
    return true;
}

// Opens the cursor, or executes a statement that gives one row or none at once.
bool FbResult::run(IMessageMetadata* inMeta)
{
    FbConnection* c = connection();
    CheckStatusWrapper* st = c->status();
    void* inBuffer = inMeta ? m_params.buffer() : nullptr;
    if (m_hasCursor) {
        // The flags of 0 ask for a cursor that only moves forward; going back is served from
        // m_cache. The rows arrive in the layout of the metadata given here.
        m_cursor.reset(m_statement->openCursor(st, m_transaction.get(), inMeta, inBuffer, m_columns.metadata(), 0));
        if (c->failed()) {
            m_cursor.reset();
            return fail(QStringLiteral("Unable to execute statement"));
        }
        m_rows = Rows::Cursor;
        return true;
    }
    const bool hasColumns = !m_columns.isEmpty();
    // A single output row is written straight into the buffer of m_columns, so there is nothing to
    // fetch for it later.
    m_statement->execute(st, m_transaction.get(), inMeta, inBuffer, hasColumns ? m_columns.metadata() : nullptr,
                         hasColumns ? m_columns.row().data() : nullptr);
    if (c->failed())
        return fail(QStringLiteral("Unable to execute statement"));
    switch (m_statementType) {
    case isc_info_sql_stmt_insert:
    case isc_info_sql_stmt_update:
    case isc_info_sql_stmt_delete: {
        const ISC_UINT64 n = m_statement->getAffectedRecords(st);
        // The server counts in 64 bits, Qt in int: 3000000000 rows are reported as 2147483647. The
        // statement has already run, so a failure to get the count gives -1 and its error is
        // dropped.
        m_affected = c->failed() ? -1 : int(qMin<ISC_UINT64>(n, std::numeric_limits<int>::max()));
        c->dropError();
        break;
    }
    default:
        break;
    }
    if (hasColumns) {
        m_rows = Rows::Single;
        // The row lies in the buffer but has not been handed out. The first readRow clears this
        // flag, the second finds it clear and ends the rows.
        m_singlePending = true;
    } else {
        // m_rows stays None here, and finishRows does nothing for None, so the transaction has to
        // be seen to now.
        statementDone();
    }
    return true;
}

// Counts from 1 for people: index 0 bound as ":id" gives "Parameter 1 (:id)". A bare "?" or the
// default name ":0" adds nothing and is left out.
QString FbResult::parameterName(int index) const
{
    QString text = QStringLiteral("Parameter %1").arg(index + 1);
    const QString name = boundValueName(index);
    if (name.size() > 1 && name != QLatin1Char(':') + QString::number(index))
        text += QStringLiteral(" (") + name + QLatin1Char(')');
    return text;
}

bool FbResult::bindParameters(IMessageMetadata** metadata)
{
    QSqlError error;
    // On success the metadata handed out still belongs to m_params, and the caller must not
    // release it.
    if (!m_params.bind(connection(), m_transaction.get(), boundValues(), [this](int i) { return parameterName(i); },
                       &error)) {
        setLastError(error);
        return false;
    }
    *metadata = m_params.metadata();
    return true;
}

void FbResult::finishRows()
{
    // Makes repeated calls harmless, so that every path that ends the rows can call this without
    // asking first.
    if (m_rows == Rows::None)
        return;
    FbConnection* c = connection();
    // The cursor lives in the transaction, so it is closed before statementDone may end that.
    if (c)
        c->closeCursor(m_cursor);
    m_rows = Rows::None;
    m_singlePending = false;
    statementDone();
}

void FbResult::statementDone()
{
    FbConnection* c = connection();
    if (!c || !m_transaction)
        return;
    if (m_runs > 1 && m_statement && !c->settings().snapshot) {
        // A statement prepared once and run again keeps its read-committed transaction for its
        // next runs: each still sees every commit, and no round trip is spent on ending it.
        return;
    }
    c->endTransaction(m_transaction);
}

// QSqlQuery::finish() comes here: the rows end, but the statement stays prepared for another exec.
void FbResult::detachFromResultSet()
{
    finishRows();
}

// Gives false both at the end of the rows and on failure; only the last error tells them apart.
// Either way the rows are finished, so a further call returns false at once.
bool FbResult::readRow()
{
    FbConnection* c = connection();
    switch (m_rows) {
    case Rows::None:
        return false;
    case Rows::Single:
        if (!m_singlePending) {
            finishRows();
            return false;
        }
        m_singlePending = false;
        break;
    case Rows::Cursor: {
        const int r = m_cursor->fetchNext(c->status(), m_columns.row().data());
        if (r == IStatus::RESULT_NO_DATA) {
            finishRows();
            return false;
        }
        if (r != IStatus::RESULT_OK || c->failed()) {
            // The error is taken before finishRows, which makes further calls on the connection.
            fail(QStringLiteral("Unable to fetch row"));
            finishRows();
            return false;
        }
        break;
    }
    }
    QSqlError error;
    if (!m_columns.readRow(reader(), &error)) {
        setLastError(error);
        finishRows();
        return false;
    }
    if (m_cached) {
        // Decoded now because the next fetch overwrites the row buffer, and because blobs can be
        // read only while the transaction is open.
        m_cache.append(m_columns.values(reader(), &error));
        report(error);
    }
    return true;
}

bool FbResult::fetchNext()
{
    if (m_cached) {
        const int next = at() + 1;
        // AfterLastRow is -2, so next would be -1 and pass the size test below as if that row were
        // kept.
        if (at() == QSql::AfterLastRow)
            return false;
        if (next < m_cache.size() || readRow()) {
            setAt(next);
            return true;
        }
        return false;
    }
    if (at() == QSql::AfterLastRow || !readRow())
        return false;
    setAt(at() + 1);
    return true;
}

bool FbResult::fetch(int index)
{
    if (index < 0)
        return false;
    if (m_cached) {
        // Reads only what is missing: with 3 rows kept, index 5 takes three more reads. Rows read
        // before the end is met stay in the cache.
        while (index >= m_cache.size()) {
            if (!readRow())
                return false;
        }
        setAt(index);
        return true;
    }
    // A forward-only result cannot return to an earlier row; asking for the current one succeeds
    // without reading.
    if (at() == QSql::AfterLastRow || index < at())
        return false;
    while (at() < index) {
        if (!readRow())
            return false;
        setAt(at() + 1);
    }
    return true;
}

bool FbResult::fetchPrevious()
{
    if (!m_cached)
        return false;
    return fetch(at() - 1);
}

bool FbResult::fetchFirst()
{
    if (at() == 0)
        return true;
    if (m_cached)
        return fetch(0);
    if (at() != QSql::BeforeFirstRow)
        return false;
    return fetchNext();
}

bool FbResult::fetchLast()
{
    if (m_cached) {
        // readRow appends each row by itself, so the loop needs no body.
        while (readRow()) {
        }
        if (m_cache.isEmpty())
            return false;
        setAt(int(m_cache.size() - 1));
        return true;
    }
    if (at() == QSql::AfterLastRow)
        return false;
    // Forward only: read to the end, keeping the last row as values before the cursor (and with it the
    // transaction its blobs live in) closes.
    int position = at();
    const bool any = readLastRow(&position);
    finishRows();
    if (!any)
        return false;
    setAt(position);
    return true;
}

// Reads on to the last row, counting them into *position, and keeps its values. False when there
// was none or reading failed.
bool FbResult::readLastRow(int* position)
{
    FbConnection* c = connection();
    bool any = false;
    // Each row is fetched into spare and swapped in only when it is good, so the fetch that finds
    // the end cannot disturb the last row. For rows A and B: A is fetched and swapped in, B is
    // fetched over the older buffer and swapped in, then the end leaves B in place.
    std::vector<unsigned char> spare(m_columns.row().size());
    for (;;) {
        if (m_rows == Rows::Single) {
            if (!m_singlePending)
                break;
            m_singlePending = false;
            ++*position;
            any = true;
            continue;
        }
        if (m_rows != Rows::Cursor)
            break;
        const int r = m_cursor->fetchNext(c->status(), spare.data());
        if (r == IStatus::RESULT_NO_DATA)
            break;
        if (r != IStatus::RESULT_OK || c->failed())
            return fail(QStringLiteral("Unable to fetch row"));
        m_columns.row().swap(spare);
        ++*position;
        any = true;
    }
    if (!any)
        return false;
    QSqlError error;
    // Done once, after the loop, so nothing is decoded for the rows passed over.
    if (!m_columns.readRow(reader(), &error)) {
        setLastError(error);
        return false;
    }
    m_values = m_columns.values(reader(), &error);
    report(error);
    m_useValues = true;
    return true;
}

int FbResult::size()
{
    // Qt's value for a size that is not known.
    return -1;
}

int FbResult::numRowsAffected()
{
    return m_affected;
}

QVariant FbResult::data(int index)
{
    if (index < 0 || index >= m_columns.count())
        return QVariant();
    if (m_cached) {
        const int row = at();
        if (row < 0 || row >= m_cache.size())
            return QVariant();
        return m_cache.at(row).at(index);
    }
    // Must come before the test of m_rows, which is already None once fetchLast has closed the
    // cursor.
    if (m_useValues)
        return m_values.at(index);
    if (m_rows == Rows::None)
        return QVariant();
    QSqlError error;
    QVariant v = m_columns.value(reader(), index, &error);
    report(error);
    return v;
}

bool FbResult::isNull(int index)
{
    if (index < 0 || index >= m_columns.count())
        return true;
    if (m_cached) {
        const int row = at();
        return row < 0 || row >= m_cache.size() || m_cache.at(row).at(index).isNull();
    }
    if (m_useValues)
        return m_values.at(index).isNull();
    if (m_rows == Rows::None)
        return true;
    return m_columns.isNull(index);
}

QSqlRecord FbResult::record() const
{
    return m_columns.record(connection(), driver());
}
