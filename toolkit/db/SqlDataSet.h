#pragma once

#include "toolkit/db/DataSet.h"
#include "toolkit/db/Params.h"

#include <QPointer>

#include <functional>
#include <memory>

class QSqlQuery;

namespace toolkit {

class SqlConnection;

// Receives a statement's result: first the columns, then each row while the query is on it.
// Called on the connection's thread while the caller waits (and, in a long wait, runs its event
// loop): it fills a dataset that is being opened, which nothing shows or reads until it is open.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void columns(const std::vector<FieldDef>& columns) = 0;
    virtual void row(const QSqlQuery& query) = 0;
};

// A statement on a connection, with bound parameters, read forward only. Opened on its own it
// holds the first row; a provider streams the whole result into a client dataset instead.
// The prepared statement is kept while the current user action runs (a loop executing it again
// with new values prepares once) and released as soon as control returns to the event loop,
// so that no transaction outlives the action.
class SqlDataSet : public DataSet {
    Q_OBJECT
public:
    explicit SqlDataSet(QObject* parent = nullptr);
    ~SqlDataSet() override;

    void setConnection(SqlConnection* connection);
    // The connection found when needed: the form's datasets name the module's connection before
    // the module exists.
    void setConnectionResolver(std::function<SqlConnection*()> resolver);
    SqlConnection* connection() const;

    void setCommandText(const QString& text);
    QString commandText() const { return m_commandText; }
    Params& params() { return m_params; }
    const Params& params() const { return m_params; }
    void setMaxBlobSize(int kilobytes) { m_maxBlobSize = kilobytes; }
    int maxBlobSize() const { return m_maxBlobSize; }

    // Runs the statement (retrying once on a lost connection) and hands its result to sink.
    void fetch(RowSink& sink);
    // Drops the prepared statement and with it the driver's transaction.
    void releaseStatement();
    // While kept, the prepared statement outlives event processing inside the action (a long action
    // that shows its progress between steps); it is let go once the last keep ends and control is
    // back in the event loop. Calls nest.
    void keepStatement();
    void releaseKeep();
    bool hasPreparedStatement() const { return m_query != nullptr; }
    // How many times the statement text was prepared (for tests and benchmarks).
    int prepareCount() const { return m_prepareCount; }

protected:
    void doOpen() override;

private:
    QSqlQuery& prepared(SqlConnection* c);
    void run(SqlConnection* c, RowSink& sink);
    void scheduleRelease();

    QPointer<SqlConnection> m_connection;
    std::function<SqlConnection*()> m_resolver;
    QString m_commandText;
    Params m_params;
    int m_maxBlobSize = -1;
    std::unique_ptr<QSqlQuery> m_query;
    // The prepared statement's columns, read once: some drivers query the catalogue for them.
    std::vector<FieldDef> m_columns;
    bool m_columnsKnown = false;
    QString m_preparedText;
    QPointer<SqlConnection> m_preparedOn;
    QMetaObject::Connection m_closeHook;
    bool m_releasePosted = false;
    int m_keeps = 0;
    int m_prepareCount = 0;
};

} // namespace toolkit
