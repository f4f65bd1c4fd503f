#pragma once

#include "fbdriver/FbColumns.h"
#include "fbdriver/FbParameters.h"
#include "fbdriver/FbRef.h"

#include <QList>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>
#include <QVariant>

class FbConnection;
class FbDriver;

namespace Firebird {
class IMessageMetadata;
class IResultSet;
class IStatement;
class ITransaction;
} // namespace Firebird

// One statement on an FbDriver connection, read forward (QuerySize is unknown); a query that is not
// forward-only keeps its rows so that it can go back.
//
// Transactions: the statement runs in a read-only read-committed transaction, which ends when its
// rows are done (all fetched, finish(), a new exec, clear() or destruction). A prepared statement
// that is executed again keeps one transaction for its further runs until it goes: read committed
// sees every commit at each run anyway, and ending a transaction costs a round trip to the server.
// Under RepeatableRead every exec starts and ends its own, since a snapshot would go stale.
//
// Parameters are encoded by FbParameters, values decoded by FbColumns. ARRAY columns are read whole
// when their row is fetched, as QVariantLists of their elements (one list per dimension); a value
// that cannot be read fails the fetch instead of reading as NULL.
class FbResult : public QSqlResult
{
public:
    explicit FbResult(const FbDriver* driver);
    ~FbResult() override;

    // Lets go of every Firebird object; the driver calls it before it detaches.
    void releaseHandles();

    QVariant handle() const override;

protected:
    QVariant data(int index) override;
    bool isNull(int index) override;
    bool reset(const QString& query) override;
    bool prepare(const QString& query) override;
    bool exec() override;
    bool fetch(int index) override;
    bool fetchNext() override;
    bool fetchPrevious() override;
    bool fetchFirst() override;
    bool fetchLast() override;
    int size() override;
    int numRowsAffected() override;
    QSqlRecord record() const override;
    void detachFromResultSet() override;

private:
    enum class Rows { None, Cursor, Single };

    FbConnection* connection() const;
    FbColumns::Reader reader() const;
    bool fail(const QString& driverText, QSqlError::ErrorType type = QSqlError::StatementError);
    bool failNotOpen();
    // Where an error was met reading or binding: it becomes the result's last error.
    void report(const QSqlError& error);
    // Prepares and describes the statement, or leaves what it got for releaseStatement.
    bool prepareStatement(const QString& query);
    bool describe();
    QString parameterName(int index) const;
    bool bindParameters(Firebird::IMessageMetadata** metadata);
    bool run(Firebird::IMessageMetadata* inMeta);
    bool readRow();
    bool readLastRow(int* position);
    void finishRows();
    void statementDone();
    void releaseStatement();

    FbRef<Firebird::IStatement> m_statement;
    FbRef<Firebird::IResultSet> m_cursor;
    FbRef<Firebird::ITransaction> m_transaction;
    FbParameters m_params;
    FbColumns m_columns;
    unsigned m_statementType = 0;
    bool m_hasCursor = false;
    int m_runs = 0;     // execs since prepare
    int m_affected = -1;
    Rows m_rows = Rows::None;
    bool m_singlePending = false;

    bool m_cached = false;        // not forward-only: rows kept for going back
    QList<QList<QVariant>> m_cache;
    bool m_useValues = false;     // forward-only last(): the row read before the cursor closed
    QList<QVariant> m_values;
};
