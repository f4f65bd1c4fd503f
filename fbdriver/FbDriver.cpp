/*
 * Connects Qt's SQL driver interface to a Firebird attachment and answers schema questions from
 * the system tables. open() parses the options, loads the client library, creates the converter
 * and attaches, and keeps the connection only when all of that worked. Schema lookups run as
 * ordinary queries on results from createResult(). The driver keeps a list of results so that
 * close() can make them give up their handles before the attachment goes.
 */
#include "fbdriver/FbDriver.h"

#include "fbdriver/FbClient.h"
#include "fbdriver/FbCodec.h"
#include "fbdriver/FbConnection.h"
#include "fbdriver/FbResult.h"

#include <QDate>
#include <QDateTime>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>

namespace {

// ASCII only, unlike isLetter() alone: MY_TABLE1 passes, while 1ST, _X and names with accents do
// not.
bool isPlainIdentifier(const QString& name)
{
    if (name.isEmpty() || !(name.at(0).isLetter() && name.at(0).unicode() < 128))
        return false;
    for (QChar ch : name) {
        const char16_t u = ch.unicode();
        if (!((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '$'))
            return false;
    }
    return true;
}

} // namespace

FbDriver::FbDriver(QObject* parent)
    : QSqlDriver(parent)
{
    // Tells the connection layer that NUMERIC and DECIMAL come back as their exact digits when asked.
    setProperty("exactNumerics", true);
}

FbDriver::~FbDriver()
{
    close();
}

// With named placeholders off and positional ones on, Qt rewrites :name to ? itself. Transactions
// are off for callers, as reads run in the read-only ones FbConnection starts.
bool FbDriver::hasFeature(DriverFeature feature) const
{
    switch (feature) {
    case PreparedQueries:
    case PositionalPlaceholders:
    case Unicode:
    case LowPrecisionNumbers:
    case BLOB:
    case FinishQuery:
        return true;
    case QuerySize:
    case NamedPlaceholders:
    case Transactions:
    case LastInsertId:
    case EventNotifications:
    case CancelQuery:
    case BatchOperations:
    case SimpleLocking:
    case MultipleResultSets:
        return false;
    }
    return false;
}

bool FbDriver::open(const QString& db, const QString& user, const QString& password, const QString& host, int port,
                    const QString& connOpts)
{
    if (isOpen())
        close();
    setLastError(QSqlError());

    const auto openError = [this](const QString& text) {
        setLastError(QSqlError(QStringLiteral("Unable to open database"), text, QSqlError::ConnectionError));
        setOpenError(true);
        return false;
    };
    // Each step below can fail with its own text; settings and connection are locals until
    // attach() succeeds, so a failed open leaves nothing half set up in the driver.
    FbConnection::Settings settings;
    QString error;
    if (!FbConnection::parseOptions(connOpts, &settings, &error))
        return openError(error);
    Firebird::IMaster* master = FbClient::master(settings.vendorLib, &error);
    if (!master)
        return openError(error);
    std::unique_ptr<FbCodec> codec = FbCodec::create(settings.charsetId);
    if (!codec)
        return openError(QStringLiteral("Unsupported character set ") + QString::fromLatin1(settings.charset));

    QString name = db;
    // Host dbhost, port 3050 and /data/app.fdb give dbhost/3050:/data/app.fdb. A port of 0 or less
    // is left out, and without a host the port is ignored.
    if (!host.isEmpty())
        name = host + (port > 0 ? QLatin1Char('/') + QString::number(port) : QString()) + QLatin1Char(':') + db;
    auto connection = std::make_unique<FbConnection>(master, settings, std::move(codec));
    QSqlError attachError;
    if (!connection->attach(name, user, password, &attachError)) {
        setLastError(attachError);
        setOpenError(true);
        return false;
    }
    m_connection = std::move(connection);
    setOpen(true);
    setOpenError(false);
    return true;
}

// The loop runs over a copy, so it stays valid if m_results changes meanwhile. Resetting the
// connection detaches through its destructor. Also works when nothing is open, as the destructor
// and a failed open need.
void FbDriver::close()
{
    // Statements and transactions first: they belong to the attachment.
    const QList<FbResult*> results = m_results;
    for (FbResult* r : results)
        r->releaseHandles();
    m_connection.reset();
    if (isOpen())
        setOpen(false);
    setOpenError(false);
}

// The caller owns the result; the QSqlQuery objects below take it over and delete it.
QSqlResult* FbDriver::createResult() const
{
    return new FbResult(this);
}

void FbDriver::addResult(FbResult* result) const
{
    m_results.append(result);
}

void FbDriver::removeResult(FbResult* result) const
{
    m_results.removeOne(result);
}

// The pointer is still owned by the connection and is stale after close(). While closed, the
// variant holds a null pointer.
QVariant FbDriver::handle() const
{
    return QVariant::fromValue(static_cast<void*>(m_connection ? m_connection->attachment() : nullptr));
}

// The type is a set of flags, so each one adds a condition: Tables | Views asks for both, joined
// with OR. A NULL system flag counts as 0, a user object. TRIM removes the padding of the
// fixed-length name column. A failed query gives an empty list, just like a database without
// matches.
QStringList FbDriver::tables(QSql::TableType type) const
{
    QStringList list;
    if (!isOpen())
        return list;
    QStringList conditions;
    if (type & QSql::Tables)
        conditions << QStringLiteral("(RDB$VIEW_BLR IS NULL AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0)");
    if (type & QSql::Views)
        conditions << QStringLiteral("(RDB$VIEW_BLR IS NOT NULL AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0)");
    if (type & QSql::SystemTables)
        conditions << QStringLiteral("COALESCE(RDB$SYSTEM_FLAG, 0) <> 0");
    if (conditions.isEmpty())
        return list;
    QSqlQuery q(createResult());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE ")
                + conditions.join(QStringLiteral(" OR ")) + QStringLiteral(" ORDER BY 1")))
        return list;
    while (q.next())
        list << q.value(0).toString();
    return list;
}

// Gives the name as the system tables hold it, for comparing with their columns: MyTable becomes
// MYTABLE, as the server folds unquoted names, and "a""b" in quotes becomes a"b.
QString FbDriver::storedName(const QString& identifier) const
{
    if (isIdentifierEscaped(identifier, TableName))
        return identifier.mid(1, identifier.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    if (isPlainIdentifier(identifier))
        return identifier.toUpper();
    // A name no SQL could write unquoted is the name it spells, as record() takes it.
    return identifier;
}

QSqlRecord FbDriver::record(const QString& tableName) const
{
    if (!isOpen() || tableName.isEmpty())
        return QSqlRecord();
    // The columns exactly as a query reads them: prepare, do not run.
    const QString table = isIdentifierEscaped(tableName, TableName) || isPlainIdentifier(tableName)
                              ? tableName
                              : escapeIdentifier(tableName, TableName);
    QSqlQuery q(createResult());
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT * FROM ") + table))
        return QSqlRecord();
    return q.record();
}

// The record supplies the full field descriptions, the query the key's members in their order
// within the index, which matters for keys of several columns. Without a primary key, or when the
// query fails, the index has no fields.
QSqlIndex FbDriver::primaryIndex(const QString& tableName) const
{
    QSqlIndex index(tableName);
    if (!isOpen() || tableName.isEmpty())
        return index;
    const QSqlRecord columns = record(tableName);
    QSqlQuery q(createResult());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT TRIM(s.RDB$FIELD_NAME), TRIM(c.RDB$INDEX_NAME) "
                             "FROM RDB$RELATION_CONSTRAINTS c "
                             "JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = c.RDB$INDEX_NAME "
                             "WHERE c.RDB$RELATION_NAME = ? AND c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
                             "ORDER BY s.RDB$FIELD_POSITION"));
    q.addBindValue(storedName(tableName));
    if (!q.exec())
        return index;
    while (q.next()) {
        index.setName(q.value(1).toString());
        const QString field = q.value(0).toString();
        // A column missing from the record, for example because record() failed, is still listed
        // by its name alone.
        index.append(columns.contains(field) ? columns.field(field) : QSqlField(field));
    }
    return index;
}

// Writes the literal forms Firebird reads: the bytes 0x0A 0xFF become x'0aff', and times keep
// their milliseconds. Numbers and strings are left to Qt's own version.
QString FbDriver::formatValue(const QSqlField& field, bool trimStrings) const
{
    if (field.isNull())
        return QStringLiteral("NULL");
    const QVariant v = field.value();
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case QMetaType::QDate:
        return QLatin1Char('\'') + v.toDate().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
    case QMetaType::QTime:
        return QLatin1Char('\'') + v.toTime().toString(QStringLiteral("hh:mm:ss.zzz")) + QLatin1Char('\'');
    case QMetaType::QDateTime:
        return QLatin1Char('\'') + v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) + QLatin1Char('\'');
    case QMetaType::QByteArray:
        return QStringLiteral("x'") + QString::fromLatin1(v.toByteArray().toHex()) + QLatin1Char('\'');
    default:
        return QSqlDriver::formatValue(field, trimStrings);
    }
}

// Quoting twice changes nothing, because an already quoted name is returned as it is. Inner quotes
// are doubled: a"b becomes "a""b".
QString FbDriver::escapeIdentifier(const QString& identifier, IdentifierType type) const
{
    if (identifier.isEmpty() || isIdentifierEscaped(identifier, type))
        return identifier;
    QString quoted = identifier;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The size check keeps a lone quote, which both starts and ends with one, from counting as quoted;
// storedName() relies on two characters to strip.
bool FbDriver::isIdentifierEscaped(const QString& identifier, IdentifierType type) const
{
    Q_UNUSED(type);
    return identifier.size() >= 2 && identifier.startsWith(QLatin1Char('"')) && identifier.endsWith(QLatin1Char('"'));
}
