#include "toolkit/db/SqlDataSet.h"

#include "toolkit/db/Error.h"
#include "toolkit/db/SqlConnection.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace toolkit {

namespace {

QString tr(const char* s)
{
    return QCoreApplication::translate("toolkit::SqlDataSet", s);
}

// Prefers the database's own text, then the driver's, then a generic message, so the error is
// never blank. The native code travels with it because fetch decides by that code whether to
// reconnect; a code that is not a number becomes 0.
[[noreturn]] void throwSql(const QSqlError& e)
{
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.driverText().trimmed();
    if (text.isEmpty())
        text = tr("Database error");
    throw Error(text, e.nativeErrorCode().toLongLong());
}

std::vector<FieldDef> columnsOf(const QSqlRecord& record, bool exactDecimals)
{
    std::vector<FieldDef> cols;
    cols.reserve(std::size_t(record.count()));
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField f = record.field(i);
        FieldDef d;
        d.name = f.name();
        d.type = fieldTypeFor(f.metaType(), f.precision(), exactDecimals);
        // Only strings with a known positive length get a size; other columns keep the FieldDef
        // default.
        if (d.type == FieldType::String && f.length() > 0)
            d.size = f.length();
        d.required = f.requiredStatus() == QSqlField::Required;
        cols.push_back(d);
    }
    return cols;
}

// Keeps the first row only: an SqlDataSet opened on its own.
class FirstRowSink : public RowSink {
public:
    std::vector<FieldDef> cols;
    std::vector<QVariant> values;
    bool hasRow = false;
    void columns(const std::vector<FieldDef>& c) override { cols = c; }
    void row(const QSqlQuery& q) override
    {
        if (hasRow)
            return;
        // Values are copied out here because the query moves on to later rows, which run still
        // reads to the end.
        values.resize(cols.size());
        for (std::size_t i = 0; i < cols.size(); ++i)
            values[i] = q.value(int(i));
        hasRow = true;
    }
};

} // namespace

SqlDataSet::SqlDataSet(QObject* parent) : DataSet(parent) {}

SqlDataSet::~SqlDataSet()
{
    releaseStatement();
}

void SqlDataSet::setConnection(SqlConnection* connection)
{
    if (connection != m_connection)
        releaseStatement();
    m_connection = connection;
}

void SqlDataSet::setConnectionResolver(std::function<SqlConnection*()> resolver)
{
    // Two std::function objects cannot be compared, so a new resolver always drops the statement,
    // unlike setConnection.
    releaseStatement();
    m_resolver = std::move(resolver);
}

SqlConnection* SqlDataSet::connection() const
{
    // A connection set directly wins over the resolver. The guarded pointer turns null when that
    // connection is destroyed, and the resolver is then asked on each call.
    SqlConnection* c = m_connection ? m_connection.data() : (m_resolver ? m_resolver() : nullptr);
    if (!c)
        fail(tr("Missing SQLConnection property"));
    return c;
}

void SqlDataSet::setCommandText(const QString& text)
{
    // The old statement is not dropped here: prepared compares texts on the next run, so setting
    // the same text again costs no new prepare.
    m_commandText = text;
}

void SqlDataSet::releaseStatement()
{
    // Unhooked first, so that a connection closing during the release cannot call back into this
    // method.
    if (m_closeHook)
        QObject::disconnect(m_closeHook);
    // Letting go commits the statement's transaction: a wait on the server too, on the thread the
    // query belongs to.
    if (m_query && m_preparedOn)
        m_preparedOn->callServerQuietly([this] { m_query.reset(); });
    // Covers the case where the connection object is already gone; after a completed quiet call it
    // does nothing.
    m_query.reset();
    m_columns.clear();
    m_columnsKnown = false;
    m_preparedText.clear();
    m_preparedOn.clear();
}

void SqlDataSet::scheduleRelease()
{
    if (m_releasePosted)
        return;
    m_releasePosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_releasePosted = false;
            if (m_keeps != 0)
                return;
            // Events come through while a long wait runs, perhaps this statement's own: it is let
            // go once that wait is over.
            if (m_preparedOn && m_preparedOn->isBusy()) {
                QObject::connect(m_preparedOn.data(), &SqlConnection::waitingChanged, this,
                                 [this](bool waiting) {
                                     if (!waiting)
                                         scheduleRelease();
                                 }, Qt::SingleShotConnection);
                return;
            }
            releaseStatement();
        },
        Qt::QueuedConnection);
}

void SqlDataSet::keepStatement()
{
    ++m_keeps;
}

void SqlDataSet::releaseKeep()
{
    // An unmatched call is ignored, so the count never goes negative. After two keeps, the first
    // release leaves 1 and only the second schedules the drop.
    if (m_keeps == 0)
        return;
    if (--m_keeps == 0 && m_query)
        scheduleRelease();
}

QSqlQuery& SqlDataSet::prepared(SqlConnection* c)
{
    if (m_query && m_preparedOn == c && m_preparedText == m_commandText && c->connected())
        return *m_query;
    releaseStatement();
    QSqlDatabase db = c->database();
    auto q = std::make_unique<QSqlQuery>(db);
    q->setForwardOnly(true);
    q->setNumericalPrecisionPolicy(c->exactDecimals() ? QSql::HighPrecision : QSql::LowPrecisionDouble);
    if (!q->prepare(m_commandText))
        throwSql(q->lastError());
    ++m_prepareCount;
    m_query = std::move(q);
    m_preparedText = m_commandText;
    m_preparedOn = c;
    m_closeHook = QObject::connect(c, &SqlConnection::aboutToClose, this, &SqlDataSet::releaseStatement);
    return *m_query;
}

void SqlDataSet::run(SqlConnection* c, RowSink& sink)
{
    QSqlQuery& q = prepared(c);
    for (int i = 0; i < m_params.count(); ++i) {
        const Param& p = m_params.at(i);
        // Unnamed parameters bind by position from 0, named ones by placeholder: a parameter
        // called id fills :id.
        if (p.name.isEmpty())
            q.bindValue(i, p.value);
        else
            q.bindValue(QLatin1Char(':') + p.name, p.value);
    }
    if (!q.exec())
        throwSql(q.lastError());
    if (!m_columnsKnown) {
        m_columns = columnsOf(q.record(), c->exactDecimals());
        m_columnsKnown = true;
    }
    sink.columns(m_columns);
    while (q.next())
        sink.row(q);
    // Some drivers report a failure only when the next row cannot be read.
    if (q.lastError().isValid())
        throwSql(q.lastError());
    // Ends the result set but keeps the query prepared for the next execution with new values.
    q.finish();
}

void SqlDataSet::fetch(RowSink& sink)
{
    if (m_commandText.trimmed().isEmpty())
        fail(tr("No SQL statement available"));
    SqlConnection* c = connection();
    const bool wasOpen = c->connected();
    // Attached here, on this thread, before the statement goes to the connection's thread.
    c->open();
    // A server that stops answering ends the action with its own error, tried again next time.
    // Whatever happens, a statement prepared here is let go once control is back in the event loop.
    const auto release = qScopeGuard([this] {
        if (m_query)
            scheduleRelease();
    });
    try {
        c->callServer([&] { run(c, sink); });
    } catch (const Error& e) {
        // A connection that was open and is now gone: attach again and run once more.
        // The statements are read-only, so running one twice does no harm.
        if (!wasOpen || !SqlConnection::isConnectionLostCode(e.code()))
            throw;
        releaseStatement();
        c->reconnect();
        c->callServer([&] { run(c, sink); });
    }
}

void SqlDataSet::doOpen()
{
    FirstRowSink sink;
    fetch(sink);
    // Fields are bound even when no row came, so an empty result still has its columns.
    bindFields(sink.cols);
    if (sink.hasRow)
        store().appendRow(sink.values.data());
}

} // namespace toolkit
