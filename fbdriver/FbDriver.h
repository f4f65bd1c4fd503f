#pragma once

#include <QList>
#include <QSqlDriver>

#include <memory>

class FbConnection;
class FbResult;

// Qt SQL driver for Firebird over the client library's object interface. It only reads: every
// statement runs in a read-only transaction of its own (see FbResult).
//
// Connect options: VENDORLIB (client library), CHARSET or ISC_DPB_LC_CTYPE (connection character
// set, UTF8 when empty), ROLE or ISC_DPB_SQL_ROLE_NAME, DIALECT (3), WAIT_ON_LOCKS (True),
// ISOLATION (ReadCommited, or RepeatableRead/Snapshot), CONNECT_TIMEOUT (seconds the client waits
// for a server that accepted the connection to answer it).
class FbDriver : public QSqlDriver
{
    Q_OBJECT
public:
    // No parent: QSqlDatabase owns the drivers it makes through the plugin.
    explicit FbDriver(QObject* parent = nullptr);
    ~FbDriver() override;

    bool hasFeature(DriverFeature feature) const override;
    bool open(const QString& db, const QString& user, const QString& password, const QString& host, int port,
              const QString& connOpts) override;
    void close() override;
    QSqlResult* createResult() const override;
    QVariant handle() const override;

    QStringList tables(QSql::TableType type) const override;
    QSqlRecord record(const QString& tableName) const override;
    QSqlIndex primaryIndex(const QString& tableName) const override;
    QString formatValue(const QSqlField& field, bool trimStrings) const override;
    QString escapeIdentifier(const QString& identifier, IdentifierType type) const override;
    bool isIdentifierEscaped(const QString& identifier, IdentifierType type) const override;

    // For FbResult: the open connection, or nullptr.
    FbConnection* connection() const { return m_connection.get(); }
    void addResult(FbResult* result) const;
    void removeResult(FbResult* result) const;

private:
    // A name as Firebird stores it in RDB$ tables: quoted names as they delimit it, plain names in
    // upper case, any other as it stands.
    QString storedName(const QString& identifier) const;

    std::unique_ptr<FbConnection> m_connection;
    mutable QList<FbResult*> m_results; // live results, told to let go before a detach
};
