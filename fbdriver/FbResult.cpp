#include "fbdriver/FbResult.h"

#include "fbdriver/FbArray.h"
#include "fbdriver/FbCodec.h"
#include "fbdriver/FbConnection.h"
#include "fbdriver/FbDriver.h"

#include <QDate>
#include <QDateTime>
#include <QSqlField>
#include <QSqlQuery>
#include <QTime>

#include <firebird/Interface.h>

#include <charconv>
#include <cstring>
#include <limits>

using namespace Firebird;

namespace {

// Types of newer servers that an older program cannot take as they are; they are asked for as
// text or as their zone-less counterparts instead.
constexpr unsigned kSqlTimestampTzEx = 32748;
constexpr unsigned kSqlTimeTzEx = 32750;
constexpr unsigned kSqlInt128 = 32752;
constexpr unsigned kSqlTimestampTz = 32754;
constexpr unsigned kSqlTimeTz = 32756;
constexpr unsigned kSqlDec16 = 32760;
constexpr unsigned kSqlDec34 = 32762;
constexpr unsigned kDecimalTextLength = 64;

// ISC_DATE counts days from 1858-11-17, whose Julian day number is 2400001.
constexpr qint64 kJulianDayOfIscEpoch = 2400001;

// The longest VARCHAR the server takes, in bytes; a message's varying length is kept in 16 bits.
constexpr qsizetype kMaxVarying = 32765;

// Null values of Qt's types are SQL NULL, as Qt's own drivers take them; an invalid date or time
// is no date or time at all.
bool isNullValue(const QVariant& v)
{
    if (v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(v.constData())->isNull();
    case QMetaType::QDate:
        return !static_cast<const QDate*>(v.constData())->isValid();
    case QMetaType::QTime:
        return !static_cast<const QTime*>(v.constData())->isValid();
    case QMetaType::QDateTime:
        return !static_cast<const QDateTime*>(v.constData())->isValid();
    default:
        return false;
    }
}

// Characters, not UTF-16 units: what CHAR(n) counts.
qsizetype codePoints(const QString& s)
{
    qsizetype n = s.size();
    for (qsizetype i = 0; i + 1 < s.size(); ++i) {
        if (s.at(i).isHighSurrogate() && s.at(i + 1).isLowSurrogate()) {
            --n;
            ++i;
        }
    }
    return n;
}

// A CHAR value: decoded without its padding, then padded back to the characters it holds. A
// multi-byte set pads to n times its widest character, so the padding in bytes can be more than
// the characters missing; NONE columns count bytes.
QString charValue(const FbCodec* codec, const char* text, qsizetype length, int charLength)
{
    qsizetype n = length;
    while (n > 0 && text[n - 1] == ' ')
        --n;
    QString s = codec->toUnicode(text, n);
    const qsizetype have = codePoints(s);
    const qsizetype padded = qMin<qsizetype>(charLength, have + (length - n));
    if (padded > have)
        s.append(QString(padded - have, QLatin1Char(' ')));
    return s;
}

// The digits NUMERIC and DECIMAL of a storage type can hold, for columns the system tables do not
// describe (expressions).
int storageDigits(unsigned type)
{
    switch (type) {
    case SQL_SHORT:
        return 4;
    case SQL_LONG:
        return 9;
    case SQL_INT64:
        return 18;
    case kSqlInt128:
        return 38;
    case kSqlDec16:
        return 16;
    case kSqlDec34:
        return 34;
    default:
        return 0;
    }
}

template <typename T>
T load(const unsigned char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
void store(unsigned char* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

bool isTextType(unsigned type)
{
    return type == SQL_TEXT || type == SQL_VARYING;
}

bool isIntegerType(unsigned type)
{
    return type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64;
}

// The exact decimal text of a scaled integer: "-0.05", "10000.00". Returns its length.
int formatDecimal(qint64 value, int decimals, char* out)
{
    char digits[24];
    int n = 0;
    quint64 m = value < 0 ? 0 - quint64(value) : quint64(value);
    do {
        digits[n++] = char('0' + m % 10);
        m /= 10;
    } while (m);
    while (n <= decimals)
        digits[n++] = '0';
    int len = 0;
    if (value < 0)
        out[len++] = '-';
    for (int i = n - 1; i >= 0; --i) {
        out[len++] = digits[i];
        if (i == decimals && decimals > 0)
            out[len++] = '.';
    }
    return len;
}

qint64 roundScaled(qint64 value, int decimals)
{
    qint64 divisor = 1;
    for (int i = 0; i < decimals; ++i)
        divisor *= 10;
    const qint64 q = value / divisor;
    const qint64 r = value % divisor;
    if (2 * (r < 0 ? -r : r) >= divisor)
        return value < 0 ? q - 1 : q + 1;
    return q;
}

double parseDouble(const char* text, qsizetype size)
{
    // from_chars is locale-independent and correctly rounded, also past 2^53.
    double d = 0;
    const char* begin = text;
    const char* end = text + size;
    if (begin != end && *begin == '+')
        ++begin;
    std::from_chars(begin, end, d);
    return d;
}

ISC_TIME encodeTime(const QTime& t)
{
    return ISC_TIME(t.msecsSinceStartOfDay()) * 10;
}

ISC_DATE encodeDate(const QDate& d)
{
    return ISC_DATE(d.toJulianDay() - kJulianDayOfIscEpoch);
}

QDate decodeDate(ISC_DATE d)
{
    return QDate::fromJulianDay(qint64(d) + kJulianDayOfIscEpoch);
}

QTime decodeTime(ISC_TIME t)
{
    return QTime::fromMSecsSinceStartOfDay(int(t / 10));
}

} // namespace

FbResult::FbResult(const FbDriver* driver)
    : QSqlResult(driver)
{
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

QVariant FbResult::handle() const
{
    return QVariant::fromValue(static_cast<void*>(m_statement));
}

bool FbResult::fail(const QString& driverText, QSqlError::ErrorType type)
{
    FbConnection* c = connection();
    setLastError(c ? c->takeError(driverText, type) : QSqlError(driverText, QString(), type));
    return false;
}

bool FbResult::failNotOpen()
{
    FbConnection* c = connection();
    if (c && c->isLost())
        setLastError(c->lostError());
    else
        setLastError(QSqlError(QStringLiteral("Database not open"), QString(), QSqlError::ConnectionError));
    return false;
}

void FbResult::releaseHandles()
{
    FbConnection* c = connection();
    if (!c) {
        // The driver is gone and has already told us to let go.
        return;
    }
    releaseStatement();
}

void FbResult::releaseStatement()
{
    FbConnection* c = connection();
    if (!c)
        return;
    finishRows();
    c->freeStatement(m_statement);
    c->endTransaction(m_transaction);
    for (IMessageMetadata** m : {&m_out, &m_inServer, &m_inBuilt}) {
        if (*m) {
            (*m)->release();
            *m = nullptr;
        }
    }
    m_columns.clear();
    m_arrays.clear();
    m_hasSpecialColumns = false;
    m_serverWires.clear();
    m_builtWires.clear();
    m_cache.clear();
    m_values.clear();
    m_useValues = false;
    m_record.clear();
    m_recordBuilt = false;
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
    FbConnection* c = connection();
    if (!c || !c->attachment() || c->isLost())
        return failNotOpen();

    if (!m_transaction && !(m_transaction = c->startTransaction()))
        return fail(QStringLiteral("Unable to start a transaction"));
    const QByteArray sql = c->codec()->fromUnicode(query);
    m_statement = c->attachment()->prepare(c->status(), m_transaction, unsigned(sql.size()), sql.constData(),
                                           unsigned(c->settings().dialect), IStatement::PREPARE_PREFETCH_METADATA);
    if (c->failed()) {
        m_statement = nullptr;
        fail(QStringLiteral("Unable to prepare statement"));
        c->endTransaction(m_transaction);
        return false;
    }
    m_statementType = m_statement->getType(c->status());
    m_hasCursor = (m_statement->getFlags(c->status()) & IStatement::FLAG_HAS_CURSOR) != 0;
    if (c->failed()) {
        fail(QStringLiteral("Unable to prepare statement"));
        releaseStatement();
        return false;
    }
    switch (m_statementType) {
    case isc_info_sql_stmt_start_trans:
    case isc_info_sql_stmt_commit:
    case isc_info_sql_stmt_rollback:
    case isc_info_sql_stmt_savepoint:
        // Our transactions are our own: a statement must not end or split them.
        setLastError(QSqlError(QStringLiteral("Unable to prepare statement"),
                               QStringLiteral("Transaction statements are not supported"), QSqlError::StatementError));
        releaseStatement();
        return false;
    default:
        break;
    }
    if (!describe()) {
        releaseStatement();
        return false;
    }
    if (c->settings().snapshot) {
        // A snapshot taken now would be stale by the time of exec.
        c->endTransaction(m_transaction);
    }
    setSelect(!m_columns.empty());
    return true;
}

bool FbResult::describe()
{
    FbConnection* c = connection();
    CheckStatusWrapper* st = c->status();
    m_inServer = m_statement->getInputMetadata(st);
    if (c->failed()) {
        m_inServer = nullptr;
        return fail(QStringLiteral("Unable to describe parameters"));
    }
    m_out = m_statement->getOutputMetadata(st);
    if (c->failed()) {
        m_out = nullptr;
        return fail(QStringLiteral("Unable to describe columns"));
    }

    // Ask for newer types in forms we read.
    const unsigned count = m_out->getCount(st);
    m_columns.assign(count, Column{});
    IMetadataBuilder* builder = nullptr;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned type = m_out->getType(st, i);
        m_columns[i].declaredType = type;
        unsigned as = 0;
        unsigned length = 0;
        switch (type) {
        case kSqlInt128:
        case kSqlDec16:
        case kSqlDec34:
            as = SQL_VARYING;
            length = kDecimalTextLength;
            break;
        case kSqlTimestampTz:
        case kSqlTimestampTzEx:
            as = SQL_TIMESTAMP;
            length = sizeof(ISC_TIMESTAMP);
            break;
        case kSqlTimeTz:
        case kSqlTimeTzEx:
            as = SQL_TYPE_TIME;
            length = sizeof(ISC_TIME);
            break;
        default:
            continue;
        }
        if (!builder)
            builder = m_out->getBuilder(st);
        if (c->failed())
            break;
        builder->setType(st, i, as);
        builder->setLength(st, i, length);
        builder->setScale(st, i, 0);
        builder->setCharSet(st, i, FbCodec::Ascii);
    }
    if (builder) {
        IMessageMetadata* coerced = c->failed() ? nullptr : builder->getMetadata(st);
        builder->release();
        if (c->failed() || !coerced)
            return fail(QStringLiteral("Unable to describe columns"));
        for (Column& col : m_columns) {
            if (col.declaredType == kSqlInt128 || col.declaredType == kSqlDec16 || col.declaredType == kSqlDec34)
                col.kind = Kind::DecimalText;
        }
        m_out->release();
        m_out = coerced;
    }
    const auto name = [&](const char* text) {
        return text ? c->codec()->toUnicode(text, qsizetype(std::strlen(text))) : QString();
    };

    for (unsigned i = 0; i < count; ++i) {
        Column& col = m_columns[i];
        const bool decimalText = col.kind == Kind::DecimalText;
        col.type = m_out->getType(st, i);
        col.offset = m_out->getOffset(st, i);
        col.nullOffset = m_out->getNullOffset(st, i);
        col.length = m_out->getLength(st, i);
        col.scale = m_out->getScale(st, i);
        const int subType = m_out->getSubType(st, i);
        const int charset = int(m_out->getCharSet(st, i) & 0xFF);
        col.subType = subType;
        switch (col.type) {
        case SQL_TEXT:
        case SQL_VARYING:
            col.codec = c->codecFor(charset);
            if (decimalText)
                break;
            if (!col.codec)
                col.kind = col.type == SQL_TEXT ? Kind::Bytes : Kind::VarBytes;
            else
                col.kind = col.type == SQL_TEXT ? Kind::Char : Kind::VarChar;
            // A CHAR(n) of a multi-byte set arrives padded to n times its widest character; NONE
            // columns count bytes.
            col.charLength = int(col.length) / FbCodec::bytesPerChar(charset);
            break;
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
            if (col.scale < 0) {
                col.kind = Kind::Decimal;
                col.width = col.type == SQL_SHORT ? 2 : col.type == SQL_LONG ? 4 : 8;
            } else {
                col.kind = col.type == SQL_SHORT ? Kind::Short : col.type == SQL_LONG ? Kind::Long : Kind::Int64;
            }
            break;
        case SQL_FLOAT:
            col.kind = Kind::Float;
            break;
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            col.kind = Kind::Double;
            break;
        case SQL_TYPE_DATE:
            col.kind = Kind::Date;
            break;
        case SQL_TYPE_TIME:
            col.kind = Kind::Time;
            break;
        case SQL_TIMESTAMP:
            col.kind = Kind::Timestamp;
            break;
        case SQL_BOOLEAN:
            col.kind = Kind::Boolean;
            break;
        case SQL_BLOB:
            col.codec = subType == 1 ? c->codecFor(charset) : nullptr;
            col.kind = col.codec ? Kind::TextBlob : Kind::Blob;
            break;
        case SQL_ARRAY: {
            col.kind = Kind::Array;
            col.arraySlot = int(m_arrays.size());
            ArrayColumn& array = m_arrays.emplace_back();
            array.name = name(m_out->getAlias(st, i));
            array.relation = name(m_out->getRelation(st, i));
            array.field = name(m_out->getField(st, i));
            m_hasSpecialColumns = true;
            break;
        }
        case SQL_NULL:
            col.kind = Kind::Null;
            break;
        default:
            col.kind = Kind::Unsupported;
            m_hasSpecialColumns = true;
            break;
        }
    }
    if (c->failed())
        return fail(QStringLiteral("Unable to describe columns"));
    m_row.assign(m_out->getMessageLength(st), 0);

    const unsigned params = m_inServer->getCount(st);
    m_serverWires.resize(params);
    for (unsigned i = 0; i < params; ++i) {
        Wire& w = m_serverWires[i];
        w.type = m_inServer->getType(st, i);
        w.subType = m_inServer->getSubType(st, i);
        w.length = m_inServer->getLength(st, i);
        w.scale = m_inServer->getScale(st, i);
        w.charset = m_inServer->getCharSet(st, i) & 0xFF;
    }
    layout(m_inServer, &m_serverSlots, &m_serverSize);
    if (c->failed())
        return fail(QStringLiteral("Unable to describe parameters"));
    return true;
}

void FbResult::layout(IMessageMetadata* metadata, std::vector<Slot>* slots, unsigned* size)
{
    CheckStatusWrapper* st = connection()->status();
    const unsigned n = metadata->getCount(st);
    slots->resize(n);
    for (unsigned i = 0; i < n; ++i) {
        (*slots)[i].offset = metadata->getOffset(st, i);
        (*slots)[i].nullOffset = metadata->getNullOffset(st, i);
    }
    *size = metadata->getMessageLength(st);
}

bool FbResult::exec()
{
    FbConnection* c = connection();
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
    m_cached = !isForwardOnly();
    ++m_runs;

    if (!m_transaction && !(m_transaction = c->startTransaction()))
        return fail(QStringLiteral("Unable to start a transaction"));

    IMessageMetadata* inMeta = nullptr;
    if (!m_serverWires.empty() || !boundValues().isEmpty()) {
        if (!bindParameters(&inMeta)) {
            statementDone();
            return false;
        }
    }
    void* inBuffer = inMeta ? m_inBuffer.data() : nullptr;
    CheckStatusWrapper* st = c->status();
    if (m_hasCursor) {
        m_cursor = m_statement->openCursor(st, m_transaction, inMeta, inBuffer, m_out, 0);
        if (c->failed()) {
            m_cursor = nullptr;
            fail(QStringLiteral("Unable to execute statement"));
            statementDone();
            return false;
        }
        m_rows = Rows::Cursor;
    } else {
        const bool hasColumns = !m_columns.empty();
        m_statement->execute(st, m_transaction, inMeta, inBuffer, hasColumns ? m_out : nullptr,
                             hasColumns ? m_row.data() : nullptr);
        if (c->failed()) {
            fail(QStringLiteral("Unable to execute statement"));
            statementDone();
            return false;
        }
        switch (m_statementType) {
        case isc_info_sql_stmt_insert:
        case isc_info_sql_stmt_update:
        case isc_info_sql_stmt_delete: {
            const ISC_UINT64 n = m_statement->getAffectedRecords(st);
            m_affected = c->failed() ? -1 : int(qMin<ISC_UINT64>(n, std::numeric_limits<int>::max()));
            c->dropError();
            break;
        }
        default:
            break;
        }
        if (hasColumns) {
            m_rows = Rows::Single;
            m_singlePending = true;
        } else {
            statementDone();
        }
    }
    setSelect(!m_columns.empty());
    setActive(true);
    return true;
}

QString FbResult::parameterName(int index) const
{
    QString text = QStringLiteral("Parameter %1").arg(index + 1);
    const QString name = boundValueName(index);
    if (name.size() > 1 && name != QLatin1Char(':') + QString::number(index))
        text += QStringLiteral(" (") + name + QLatin1Char(')');
    return text;
}

bool FbResult::chooseWire(int index, const QVariant& value, Wire* wire, QByteArray* bytes, bool* isNull,
                          QString* error) const
{
    const Wire& server = m_serverWires[size_t(index)];
    FbConnection* c = connection();
    *isNull = isNullValue(value);
    if (*isNull) {
        *wire = server;
        return true;
    }
    // Past this the length would wrap in the message and the server would get another value.
    const auto tooLong = [&](qsizetype size) {
        *error = QStringLiteral("%1 is %2 bytes long; the server takes at most %3 bytes of text or binary data "
                                "where no blob is expected")
                     .arg(parameterName(index))
                     .arg(size)
                     .arg(kMaxVarying);
        return false;
    };
    // The value's text is in *bytes.
    const auto asText = [&]() {
        const QByteArray& encoded = *bytes;
        if (isTextType(server.type) && unsigned(encoded.size()) <= server.length) {
            *wire = server;
            return true;
        }
        if (server.type == SQL_BLOB) {
            *wire = server;
            return true;
        }
        if (encoded.size() > kMaxVarying)
            return tooLong(encoded.size());
        // Let the server convert the text to whatever it expects.
        wire->type = SQL_VARYING;
        wire->subType = 0;
        wire->scale = 0;
        wire->length = unsigned(qMax<qsizetype>(encoded.size(), 1));
        wire->charset = unsigned(c->settings().charsetId);
        return true;
    };

    switch (value.typeId()) {
    case QMetaType::QString: {
        const FbCodec* codec = (isTextType(server.type) || server.type == SQL_BLOB) ? c->codecFor(int(server.charset)) : nullptr;
        if (!codec)
            codec = c->codec();
        codec->fromUnicode(*static_cast<const QString*>(value.constData()), bytes);
        return asText();
    }
    case QMetaType::QByteArray: {
        const QByteArray b = value.toByteArray();
        if (server.type == SQL_BLOB || (isTextType(server.type) && unsigned(b.size()) <= server.length)) {
            *bytes = b;
            *wire = server;
            return true;
        }
        if (b.size() > kMaxVarying)
            return tooLong(b.size());
        *bytes = b;
        wire->type = SQL_VARYING;
        wire->subType = 0;
        wire->scale = 0;
        wire->length = unsigned(qMax<qsizetype>(b.size(), 1));
        wire->charset = isTextType(server.type) && server.charset != FbCodec::Octets ? unsigned(c->settings().charsetId)
                                                                                    : unsigned(FbCodec::Octets);
        return true;
    }
    case QMetaType::Bool:
        // A number where a number is expected, 1 or 0, as Qt's own driver binds it.
        if (isIntegerType(server.type) || server.type == SQL_FLOAT || server.type == SQL_DOUBLE
            || server.type == SQL_D_FLOAT) {
            *wire = isIntegerType(server.type) && server.scale == 0 ? server : Wire{SQL_INT64, 0, 8, 0, 0};
            return true;
        }
        *wire = Wire{SQL_BOOLEAN, 0, 1, 0, 0};
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        if (server.type == SQL_BOOLEAN) {
            // Any number but 0 is true, as Qt's own driver binds it.
            *wire = server;
            return true;
        }
        bool ok = false;
        const qlonglong v = value.toLongLong(&ok);
        if (!ok || (value.typeId() == QMetaType::ULongLong && value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))) {
            *bytes = value.toString().toLatin1();
            return asText();
        }
        if (isIntegerType(server.type) && server.scale == 0) {
            const bool inRange = server.type == SQL_INT64
                              || (server.type == SQL_LONG && v >= std::numeric_limits<qint32>::min()
                                  && v <= std::numeric_limits<qint32>::max())
                              || (server.type == SQL_SHORT && v >= std::numeric_limits<qint16>::min()
                                  && v <= std::numeric_limits<qint16>::max());
            if (inRange) {
                *wire = server;
                return true;
            }
        }
        *wire = Wire{SQL_INT64, 0, 8, 0, 0};
        return true;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        *wire = server.type == SQL_DOUBLE ? server : Wire{SQL_DOUBLE, 0, 8, 0, 0};
        return true;
    case QMetaType::QDate:
        *wire = Wire{SQL_TYPE_DATE, 0, sizeof(ISC_DATE), 0, 0};
        return true;
    case QMetaType::QTime:
        *wire = Wire{SQL_TYPE_TIME, 0, sizeof(ISC_TIME), 0, 0};
        return true;
    case QMetaType::QDateTime:
        *wire = Wire{SQL_TIMESTAMP, 0, sizeof(ISC_TIMESTAMP), 0, 0};
        return true;
    default:
        if (value.canConvert<QString>()) {
            c->codec()->fromUnicode(value.toString(), bytes);
            return asText();
        }
        return false;
    }
}

bool FbResult::fits(const Wire& want, const Wire& have)
{
    if (want.type != have.type || want.scale != have.scale || want.charset != have.charset)
        return false;
    if (want.type == SQL_BLOB)
        return want.subType == have.subType;
    if (isTextType(want.type))
        return want.length <= have.length;
    return want.length == have.length;
}

IMessageMetadata* FbResult::buildInput(const std::vector<Wire>& wires)
{
    FbConnection* c = connection();
    CheckStatusWrapper* st = c->status();
    IMetadataBuilder* builder = c->master()->getMetadataBuilder(st, unsigned(wires.size()));
    if (c->failed())
        return nullptr;
    for (size_t i = 0; i < wires.size(); ++i) {
        const Wire& w = wires[i];
        const unsigned index = unsigned(i);
        builder->setType(st, index, w.type);
        builder->setSubType(st, index, w.subType);
        builder->setLength(st, index, w.length);
        builder->setScale(st, index, w.scale);
        builder->setCharSet(st, index, w.charset);
    }
    IMessageMetadata* metadata = c->failed() ? nullptr : builder->getMetadata(st);
    builder->release();
    return c->failed() ? nullptr : metadata;
}

bool FbResult::bindParameters(IMessageMetadata** metadata)
{
    FbConnection* c = connection();
    const QList<QVariant>& values = boundValues();
    const size_t n = m_serverWires.size();
    if (size_t(values.size()) != n) {
        setLastError(QSqlError(QStringLiteral("Unable to execute statement"),
                               QStringLiteral("Parameter count mismatch: %1 expected, %2 given").arg(n).arg(values.size()),
                               QSqlError::StatementError));
        return false;
    }
    m_wires.resize(n);
    m_bytes.resize(n);
    m_nulls.assign(n, 0);
    bool server = true;
    bool built = m_inBuilt && m_builtWires.size() == n;
    for (size_t i = 0; i < n; ++i) {
        bool null = false;
        QString error;
        if (!chooseWire(int(i), values.at(qsizetype(i)), &m_wires[i], &m_bytes[i], &null, &error)) {
            if (error.isEmpty())
                error = QStringLiteral("Unsupported type %1 of parameter %2")
                            .arg(QLatin1String(values.at(qsizetype(i)).typeName()))
                            .arg(i + 1);
            setLastError(QSqlError(QStringLiteral("Unable to execute statement"), error, QSqlError::StatementError));
            return false;
        }
        m_nulls[i] = null;
        if (null)
            continue; // a NULL travels in any slot
        const Wire& w = m_wires[i];
        server = server && fits(w, m_serverWires[i]);
        if (built)
            built = fits(w, m_builtWires[i]);
    }

    const std::vector<Slot>* slots = nullptr;
    const std::vector<Wire>* slotWires = nullptr;
    unsigned size = 0;
    if (server) {
        *metadata = m_inServer;
        slots = &m_serverSlots;
        slotWires = &m_serverWires;
        size = m_serverSize;
    } else {
        if (!built) {
            // Lengths only grow, so that values of varying length soon stop asking for a new message.
            std::vector<Wire> wires = m_wires;
            for (size_t i = 0; i < n; ++i) {
                if (m_nulls[i])
                    wires[i] = m_builtWires.size() == n ? m_builtWires[i] : m_serverWires[i];
                else if (m_builtWires.size() == n && isTextType(wires[i].type) && m_builtWires[i].type == wires[i].type)
                    wires[i].length = qMax(wires[i].length, m_builtWires[i].length);
            }
            IMessageMetadata* m = buildInput(wires);
            if (!m)
                return fail(QStringLiteral("Unable to bind parameters"));
            if (m_inBuilt)
                m_inBuilt->release();
            m_inBuilt = m;
            m_builtWires = std::move(wires);
            layout(m_inBuilt, &m_builtSlots, &m_builtSize);
            if (c->failed())
                return fail(QStringLiteral("Unable to bind parameters"));
        }
        *metadata = m_inBuilt;
        slots = &m_builtSlots;
        slotWires = &m_builtWires;
        size = m_builtSize;
    }

    if (m_inBuffer.size() < size)
        m_inBuffer.resize(size);
    unsigned char* buffer = m_inBuffer.data();
    for (size_t i = 0; i < n; ++i) {
        const Slot& slot = (*slots)[i];
        const Wire& have = (*slotWires)[i];
        const short nullFlag = m_nulls[i] ? -1 : 0;
        store<short>(buffer + slot.nullOffset, nullFlag);
        if (m_nulls[i])
            continue;
        unsigned char* p = buffer + slot.offset;
        const QVariant& v = values.at(qsizetype(i));
        const QByteArray& bytes = m_bytes[i];
        switch (have.type) {
        case SQL_TEXT:
            // CHAR pads with blanks, binary CHAR with zero bytes.
            std::memcpy(p, bytes.constData(), size_t(bytes.size()));
            std::memset(p + bytes.size(), have.charset == FbCodec::Octets ? 0 : ' ', have.length - unsigned(bytes.size()));
            break;
        case SQL_VARYING:
            store<unsigned short>(p, static_cast<unsigned short>(bytes.size()));
            std::memcpy(p + 2, bytes.constData(), size_t(bytes.size()));
            break;
        case SQL_SHORT:
            store<qint16>(p, qint16(v.toLongLong()));
            break;
        case SQL_LONG:
            store<qint32>(p, qint32(v.toLongLong()));
            break;
        case SQL_INT64:
            store<qint64>(p, v.toLongLong());
            break;
        case SQL_DOUBLE:
            store<double>(p, v.toDouble());
            break;
        case SQL_BOOLEAN:
            *p = v.toBool() ? 1 : 0;
            break;
        case SQL_TYPE_DATE:
            store<ISC_DATE>(p, encodeDate(v.toDate()));
            break;
        case SQL_TYPE_TIME:
            store<ISC_TIME>(p, encodeTime(v.toTime()));
            break;
        case SQL_TIMESTAMP: {
            const QDateTime dt = v.toDateTime();
            ISC_TIMESTAMP ts;
            ts.timestamp_date = encodeDate(dt.date());
            ts.timestamp_time = encodeTime(dt.time());
            store<ISC_TIMESTAMP>(p, ts);
            break;
        }
        case SQL_BLOB:
            if (!writeBlob(bytes, p))
                return false;
            break;
        default:
            setLastError(QSqlError(QStringLiteral("Unable to execute statement"),
                                   QStringLiteral("Unsupported type of parameter %1").arg(i + 1), QSqlError::StatementError));
            return false;
        }
    }
    return true;
}

bool FbResult::writeBlob(const QByteArray& bytes, unsigned char* target)
{
    FbConnection* c = connection();
    CheckStatusWrapper* st = c->status();
    ISC_QUAD id;
    IBlob* blob = c->attachment()->createBlob(st, m_transaction, &id, 0, nullptr);
    if (c->failed())
        return fail(QStringLiteral("Unable to write a blob parameter"));
    constexpr qsizetype kChunk = 32768;
    for (qsizetype at = 0; at < bytes.size() && !c->failed(); at += kChunk)
        blob->putSegment(st, unsigned(qMin(kChunk, bytes.size() - at)), bytes.constData() + at);
    if (c->failed()) {
        fail(QStringLiteral("Unable to write a blob parameter"));
        blob->cancel(st);
        if (c->failed()) {
            c->dropError();
            blob->release();
        }
        return false;
    }
    blob->close(st);
    if (c->failed()) {
        fail(QStringLiteral("Unable to write a blob parameter"));
        blob->release();
        return false;
    }
    store<ISC_QUAD>(target, id);
    return true;
}

void FbResult::finishRows()
{
    if (m_rows == Rows::None)
        return;
    FbConnection* c = connection();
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

void FbResult::detachFromResultSet()
{
    finishRows();
}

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
        const int r = m_cursor->fetchNext(c->status(), m_row.data());
        if (r == IStatus::RESULT_NO_DATA) {
            finishRows();
            return false;
        }
        if (r != IStatus::RESULT_OK || c->failed()) {
            fail(QStringLiteral("Unable to fetch row"));
            finishRows();
            return false;
        }
        break;
    }
    }
    if (m_hasSpecialColumns && !readSpecialColumns()) {
        finishRows();
        return false;
    }
    if (m_cached)
        m_cache.append(materialize());
    return true;
}

bool FbResult::readSpecialColumns()
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const Column& col = m_columns[i];
        if (col.kind != Kind::Array && col.kind != Kind::Unsupported)
            continue;
        const bool null = load<short>(m_row.data() + col.nullOffset) != 0;
        if (col.kind == Kind::Array) {
            ArrayColumn& array = m_arrays[size_t(col.arraySlot)];
            array.value = nullValue(col);
            if (!null && !readArray(&array, m_row.data() + col.offset, &array.value))
                return false;
        } else if (!null) {
            FbConnection* c = connection();
            const char* alias = m_out->getAlias(c->status(), unsigned(i));
            c->dropError();
            setLastError(QSqlError(QStringLiteral("Unable to fetch row"),
                                   QStringLiteral("Column %1 is of a type (%2) that cannot be read")
                                       .arg(alias ? c->codec()->toUnicode(alias, qsizetype(std::strlen(alias))) : QString())
                                       .arg(col.type),
                                   QSqlError::StatementError));
            return false;
        }
    }
    return true;
}

bool FbResult::readArray(ArrayColumn* column, const unsigned char* id, QVariant* out)
{
    FbConnection* c = connection();
    if (!column->described) {
        column->described = true;
        if (column->relation.isEmpty() || column->field.isEmpty())
            column->error = QStringLiteral("The array column %1 comes from no table, so its elements cannot be described")
                                .arg(column->name);
        else
            column->array = FbArray::describe(driver(), column->relation, column->field, &column->error);
    }
    if (!column->array) {
        setLastError(QSqlError(QStringLiteral("Unable to read an array"), column->error, QSqlError::StatementError));
        return false;
    }
    const FbArray& array = *column->array;
    std::vector<unsigned char> slice;
    if (!array.read(c, m_transaction, load<ISC_QUAD>(id), &slice))
        return fail(QStringLiteral("Unable to read an array"));
    const bool text = array.element() == FbArray::Element::Char || array.element() == FbArray::Element::VarChar;
    const FbCodec* codec = text ? c->codecFor(array.charset()) : nullptr;
    const unsigned char* p = slice.data();
    *out = arrayLevel(array, p, 0, codec);
    return true;
}

QVariant FbResult::arrayLevel(const FbArray& array, const unsigned char*& p, size_t dimension,
                              const FbCodec* codec) const
{
    const int n = array.extents()[dimension];
    const bool elements = dimension + 1 == array.extents().size();
    QVariantList list;
    list.reserve(n);
    for (int i = 0; i < n; ++i) {
        if (elements) {
            list.append(elementValue(array, p, codec));
            p += array.elementLength();
        } else {
            list.append(arrayLevel(array, p, dimension + 1, codec));
        }
    }
    return list;
}

QVariant FbResult::elementValue(const FbArray& array, const unsigned char* p, const FbCodec* codec) const
{
    const char* text = reinterpret_cast<const char*>(p);
    const qsizetype length = qsizetype(array.elementLength());
    switch (array.element()) {
    case FbArray::Element::Short:
        return array.scale() < 0 ? decimalValue(load<qint16>(p), array.scale()) : QVariant(int(load<qint16>(p)));
    case FbArray::Element::Long:
        return array.scale() < 0 ? decimalValue(load<qint32>(p), array.scale()) : QVariant(load<qint32>(p));
    case FbArray::Element::Int64:
        return array.scale() < 0 ? decimalValue(load<qint64>(p), array.scale()) : QVariant(load<qint64>(p));
    case FbArray::Element::Float:
        return double(load<float>(p));
    case FbArray::Element::Double:
        return load<double>(p);
    case FbArray::Element::Date:
        return decodeDate(load<ISC_DATE>(p));
    case FbArray::Element::Time:
        return decodeTime(load<ISC_TIME>(p));
    case FbArray::Element::Timestamp: {
        const auto ts = load<ISC_TIMESTAMP>(p);
        return QDateTime(decodeDate(ts.timestamp_date), decodeTime(ts.timestamp_time));
    }
    case FbArray::Element::Boolean:
        return *p != 0;
    case FbArray::Element::Char:
        if (!codec)
            return QByteArray(text, length); // binary, padded with zero bytes as stored
        return charValue(codec, text, length, array.charLength());
    case FbArray::Element::VarChar: {
        if (!codec) {
            qsizetype n = length;
            while (n > 0 && text[n - 1] == 0)
                --n;
            return QByteArray(text, n);
        }
        qsizetype n = 0;
        while (n < length && text[n] != 0)
            ++n;
        return codec->toUnicode(text, n);
    }
    }
    return QVariant();
}

QList<QVariant> FbResult::materialize()
{
    QList<QVariant> row;
    row.reserve(qsizetype(m_columns.size()));
    for (const Column& col : m_columns)
        row.append(value(col, m_row.data()));
    return row;
}

bool FbResult::fetchNext()
{
    if (m_cached) {
        const int next = at() + 1;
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
        while (index >= m_cache.size()) {
            if (!readRow())
                return false;
        }
        setAt(index);
        return true;
    }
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
    FbConnection* c = connection();
    int position = at();
    bool any = false;
    std::vector<unsigned char> spare(m_row.size());
    for (;;) {
        if (m_rows == Rows::Single) {
            if (!m_singlePending)
                break;
            m_singlePending = false;
            ++position;
            any = true;
            continue;
        }
        if (m_rows != Rows::Cursor)
            break;
        const int r = m_cursor->fetchNext(c->status(), spare.data());
        if (r == IStatus::RESULT_NO_DATA)
            break;
        if (r != IStatus::RESULT_OK || c->failed()) {
            fail(QStringLiteral("Unable to fetch row"));
            finishRows();
            return false;
        }
        m_row.swap(spare);
        ++position;
        any = true;
    }
    if (any && m_hasSpecialColumns && !readSpecialColumns()) {
        finishRows();
        return false;
    }
    if (any) {
        m_values = materialize();
        m_useValues = true;
    }
    finishRows();
    if (!any)
        return false;
    setAt(position);
    return true;
}

int FbResult::size()
{
    return -1;
}

int FbResult::numRowsAffected()
{
    return m_affected;
}

QVariant FbResult::data(int index)
{
    if (index < 0 || size_t(index) >= m_columns.size())
        return QVariant();
    if (m_cached) {
        const int row = at();
        if (row < 0 || row >= m_cache.size())
            return QVariant();
        return m_cache.at(row).at(index);
    }
    if (m_useValues)
        return m_values.at(index);
    if (m_rows == Rows::None)
        return QVariant();
    return value(m_columns[size_t(index)], m_row.data());
}

bool FbResult::isNull(int index)
{
    if (index < 0 || size_t(index) >= m_columns.size())
        return true;
    if (m_cached) {
        const int row = at();
        return row < 0 || row >= m_cache.size() || m_cache.at(row).at(index).isNull();
    }
    if (m_useValues)
        return m_values.at(index).isNull();
    if (m_rows == Rows::None)
        return true;
    return load<short>(m_row.data() + m_columns[size_t(index)].nullOffset) != 0;
}

QVariant FbResult::nullValue(const Column& col) const
{
    switch (col.kind) {
    case Kind::Char:
    case Kind::VarChar:
    case Kind::TextBlob:
        return QVariant(QMetaType::fromType<QString>());
    case Kind::Bytes:
    case Kind::VarBytes:
    case Kind::Blob:
        return QVariant(QMetaType::fromType<QByteArray>());
    case Kind::Short:
    case Kind::Long:
        return QVariant(QMetaType::fromType<int>());
    case Kind::Int64:
        return QVariant(QMetaType::fromType<qlonglong>());
    case Kind::Decimal:
    case Kind::DecimalText:
        switch (numericalPrecisionPolicy()) {
        case QSql::HighPrecision:
            return QVariant(QMetaType::fromType<QString>());
        case QSql::LowPrecisionInt32:
            return QVariant(QMetaType::fromType<int>());
        case QSql::LowPrecisionInt64:
            return QVariant(QMetaType::fromType<qlonglong>());
        default:
            return QVariant(QMetaType::fromType<double>());
        }
    case Kind::Float:
    case Kind::Double:
        return QVariant(QMetaType::fromType<double>());
    case Kind::Date:
        return QVariant(QMetaType::fromType<QDate>());
    case Kind::Time:
        return QVariant(QMetaType::fromType<QTime>());
    case Kind::Timestamp:
        return QVariant(QMetaType::fromType<QDateTime>());
    case Kind::Boolean:
        return QVariant(QMetaType::fromType<bool>());
    case Kind::Array:
        return QVariant(QMetaType::fromType<QVariantList>());
    case Kind::Null:
    case Kind::Unsupported:
        break;
    }
    return QVariant();
}

QVariant FbResult::decimalValue(qint64 scaled, int scale) const
{
    const int decimals = -scale;
    switch (numericalPrecisionPolicy()) {
    case QSql::HighPrecision: {
        char text[32];
        const qsizetype n = formatDecimal(scaled, decimals, text);
        return QString::fromLatin1(text, n);
    }
    case QSql::LowPrecisionInt32:
        return int(roundScaled(scaled, decimals));
    case QSql::LowPrecisionInt64:
        return roundScaled(scaled, decimals);
    default: {
        char text[32];
        const qsizetype n = formatDecimal(scaled, decimals, text);
        return parseDouble(text, n);
    }
    }
}

QVariant FbResult::decimalTextValue(const char* text, qsizetype size) const
{
    switch (numericalPrecisionPolicy()) {
    case QSql::HighPrecision:
        return QString::fromLatin1(text, size).trimmed();
    case QSql::LowPrecisionInt32:
        return int(qRound64(parseDouble(text, size)));
    case QSql::LowPrecisionInt64:
        return qRound64(parseDouble(text, size));
    default:
        return parseDouble(text, size);
    }
}

QVariant FbResult::value(const Column& col, const unsigned char* row)
{
    if (load<short>(row + col.nullOffset) != 0)
        return nullValue(col);
    const unsigned char* p = row + col.offset;
    const char* text = reinterpret_cast<const char*>(p);
    switch (col.kind) {
    case Kind::Char:
        return charValue(col.codec, text, qsizetype(col.length), col.charLength);
    case Kind::VarChar:
        return col.codec->toUnicode(text + 2, load<unsigned short>(p));
    case Kind::Bytes:
        return QByteArray(text, col.length);
    case Kind::VarBytes:
        return QByteArray(text + 2, load<unsigned short>(p));
    case Kind::Short:
        return int(load<qint16>(p));
    case Kind::Long:
        return load<qint32>(p);
    case Kind::Int64:
        return load<qint64>(p);
    case Kind::Decimal: {
        const qint64 v = col.width == 2 ? load<qint16>(p) : col.width == 4 ? load<qint32>(p) : load<qint64>(p);
        return decimalValue(v, col.scale);
    }
    case Kind::DecimalText:
        return decimalTextValue(text + 2, load<unsigned short>(p));
    case Kind::Float:
        return double(load<float>(p));
    case Kind::Double:
        return load<double>(p);
    case Kind::Date:
        return decodeDate(load<ISC_DATE>(p));
    case Kind::Time:
        return decodeTime(load<ISC_TIME>(p));
    case Kind::Timestamp: {
        const auto ts = load<ISC_TIMESTAMP>(p);
        return QDateTime(decodeDate(ts.timestamp_date), decodeTime(ts.timestamp_time));
    }
    case Kind::Boolean:
        return *p != 0;
    case Kind::TextBlob: {
        const QByteArray bytes = readBlob(p);
        return bytes.isNull() ? QVariant() : QVariant(col.codec->toUnicode(bytes.constData(), bytes.size()));
    }
    case Kind::Blob: {
        const QByteArray bytes = readBlob(p);
        return bytes.isNull() ? QVariant() : QVariant(bytes);
    }
    case Kind::Array:
        // Read with its row.
        return m_arrays[size_t(col.arraySlot)].value;
    case Kind::Null:
    case Kind::Unsupported:
        break;
    }
    return QVariant();
}

QByteArray FbResult::readBlob(const unsigned char* idBytes)
{
    FbConnection* c = connection();
    if (!c || !m_transaction || c->isLost()) {
        setLastError(QSqlError(QStringLiteral("Unable to read a blob"), QStringLiteral("The row's transaction has ended"),
                               QSqlError::StatementError));
        return QByteArray();
    }
    CheckStatusWrapper* st = c->status();
    ISC_QUAD id = load<ISC_QUAD>(idBytes);
    IBlob* blob = c->attachment()->openBlob(st, m_transaction, &id, 0, nullptr);
    if (c->failed()) {
        fail(QStringLiteral("Unable to read a blob"));
        return QByteArray();
    }
    QByteArray out("");
    qsizetype used = 0;
    constexpr unsigned kChunk = 32768;
    for (;;) {
        out.resize(used + kChunk);
        unsigned got = 0;
        const int r = blob->getSegment(st, kChunk, out.data() + used, &got);
        if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT) {
            used += got;
            continue;
        }
        break;
    }
    out.resize(used);
    if (c->failed()) {
        fail(QStringLiteral("Unable to read a blob"));
        blob->release();
        return QByteArray();
    }
    blob->close(st);
    if (c->failed()) {
        c->dropError();
        blob->release();
    }
    return out;
}

QSqlRecord FbResult::record() const
{
    if (m_recordBuilt || !m_out)
        return m_record;
    FbConnection* c = connection();
    if (!c)
        return m_record;
    CheckStatusWrapper* st = c->status();
    const auto name = [&](const char* s) { return s ? c->codec()->toUnicode(s, qsizetype(std::strlen(s))) : QString(); };
    // NUMERIC and DECIMAL columns of a table or view: the precision they were declared with.
    std::unique_ptr<QSqlQuery> precisionQuery;
    const auto declaredPrecision = [&](unsigned index) {
        const QString relation = name(m_out->getRelation(st, index));
        const QString field = name(m_out->getField(st, index));
        if (relation.isEmpty() || field.isEmpty())
            return 0;
        if (!precisionQuery) {
            precisionQuery = std::make_unique<QSqlQuery>(driver()->createResult());
            precisionQuery->setForwardOnly(true);
            precisionQuery->prepare(QStringLiteral(
                "SELECT f.RDB$FIELD_PRECISION FROM RDB$RELATION_FIELDS r "
                "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE "
                "WHERE r.RDB$RELATION_NAME = ? AND r.RDB$FIELD_NAME = ?"));
        }
        precisionQuery->addBindValue(relation);
        precisionQuery->addBindValue(field);
        const int precision = precisionQuery->exec() && precisionQuery->next() ? precisionQuery->value(0).toInt() : 0;
        precisionQuery->finish();
        return precision;
    };
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const Column& col = m_columns[i];
        const unsigned index = unsigned(i);
        QMetaType type;
        switch (col.kind) {
        case Kind::Char:
        case Kind::VarChar:
        case Kind::TextBlob:
            type = QMetaType::fromType<QString>();
            break;
        case Kind::Bytes:
        case Kind::VarBytes:
        case Kind::Blob:
            type = QMetaType::fromType<QByteArray>();
            break;
        case Kind::Short:
        case Kind::Long:
            type = QMetaType::fromType<int>();
            break;
        case Kind::Int64:
            type = QMetaType::fromType<qlonglong>();
            break;
        case Kind::Decimal:
        case Kind::DecimalText:
        case Kind::Float:
        case Kind::Double:
            type = QMetaType::fromType<double>();
            break;
        case Kind::Date:
            type = QMetaType::fromType<QDate>();
            break;
        case Kind::Time:
            type = QMetaType::fromType<QTime>();
            break;
        case Kind::Timestamp:
            type = QMetaType::fromType<QDateTime>();
            break;
        case Kind::Boolean:
            type = QMetaType::fromType<bool>();
            break;
        case Kind::Array:
            type = QMetaType::fromType<QVariantList>();
            break;
        case Kind::Null:
        case Kind::Unsupported:
            break;
        }
        QSqlField field(name(m_out->getAlias(st, index)), type, name(m_out->getRelation(st, index)));
        const bool numeric = col.kind == Kind::Decimal || col.kind == Kind::DecimalText
                          || (isIntegerType(col.type) && (col.subType == 1 || col.subType == 2));
        if (numeric) {
            // Digits, as Qt's drivers give the length of NUMERIC and DECIMAL.
            const int precision = declaredPrecision(index);
            field.setLength(precision > 0 ? precision : storageDigits(col.declaredType));
        } else {
            field.setLength(col.kind == Kind::Char || col.kind == Kind::VarChar ? col.charLength : int(col.length));
        }
        field.setPrecision(col.kind == Kind::Decimal ? -col.scale : 0);
        field.setRequiredStatus(m_out->isNullable(st, index) ? QSqlField::Optional : QSqlField::Required);
        field.setSqlType(int(col.type));
        m_record.append(field);
    }
    c->dropError();
    m_recordBuilt = true;
    return m_record;
}
