/*
 * Turns the raw row message a Firebird statement fills into QVariants, and its metadata into a
 * QSqlRecord. describe() comes first: it swaps column types it cannot decode for readable ones,
 * notes each column's kind and offsets, and sizes the row buffer. After a row lands in that
 * buffer, readRow() fetches its arrays and rejects unreadable columns. Then value() and values()
 * decode from the buffer, opening blobs at that moment, so the row's transaction must still be
 * alive. clear() drops the description and the cached record.
 */
#include "fbdriver/FbColumns.h"

#include "fbdriver/FbArray.h"
#include "fbdriver/FbCodec.h"
#include "fbdriver/FbConnection.h"
#include "fbdriver/FbMessage.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>

#include <firebird/Interface.h>

#include <charconv>

using namespace Firebird;
using namespace fbmessage;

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
// Room for the longest of these texts: a sign, 38 digits and a point take 40 bytes, and 34 digits
// with sign, point and exponent also fit.
constexpr unsigned kDecimalTextLength = 64;

// Takes the type the server declared. Once the message has been coerced, these columns report
// SQL_VARYING and would no longer be recognised.
bool isDecimalAsText(unsigned declaredType)
{
    return declaredType == kSqlInt128 || declaredType == kSqlDec16 || declaredType == kSqlDec34;
}

// Characters, not UTF-16 units: what CHAR(n) counts.
qsizetype codePoints(const QString& s)
{
    qsizetype n = s.size();
    // Starts from the UTF-16 length and takes one off for each complete surrogate pair. Half a
    // pair still counts as one character.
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
    // CHAR(5) in UTF8 holding "é" arrives as 2 bytes and 18 spaces: have is 1, 1 + 18 exceeds 5,
    // so the result has 5 characters. The same text in a 10-byte NONE column has 8 spaces, giving
    // 9 characters, because no more spaces are put back than arrived.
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
        // Four digits fit a 16-bit value whatever they are; five do not, as the largest is 32767.
        // The 9 and 18 below follow in the same way from 32 and 64 bits.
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

// The exact decimal text of a scaled integer: "-0.05", "10000.00". Returns its length.
int formatDecimal(qint64 value, int decimals, char* out)
{
    // Digits are gathered lowest first. The caller's buffer needs room for them plus a sign and a
    // point, and decimals must stay below 24, since the zero filling writes up to
    // digits[decimals].
    char digits[24];
    int n = 0;
    // Negating in unsigned arithmetic gives the right magnitude for the smallest qint64 too, which
    // has no positive counterpart.
    quint64 m = value < 0 ? 0 - quint64(value) : quint64(value);
    // The body runs once even for zero, so 0 yields the digit "0".
    do {
        digits[n++] = char('0' + m % 10);
        m /= 10;
    } while (m);
    // Fills up to one digit more than the decimals, so that a digit stands before the point: -5
    // with 2 decimals becomes 5, 0, 0 here and "-0.05" when written in reverse.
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

// Rounds half away from zero in integer arithmetic. With 2 decimals, 149 gives 1, 150 gives 2 and
// -150 gives -2. The divisor fits qint64 for up to 18 decimals, and doubling the remainder then
// fits as well.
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
    // from_chars accepts no leading '+', so it is stepped over. Text that does not parse leaves d
    // at 0, and whatever follows the number is ignored.
    const char* begin = text;
    const char* end = text + size;
    if (begin != end && *begin == '+')
        ++begin;
    std::from_chars(begin, end, d);
    return d;
}

// No zone is given, so QDateTime takes the stored date and time as local time.
QDateTime decodeTimestamp(const ISC_TIMESTAMP& ts)
{
    return QDateTime(decodeDate(ts.timestamp_date), decodeTime(ts.timestamp_time));
}

} // namespace

FbColumns::FbColumns() = default;

FbColumns::~FbColumns() = default;

// Takes over the statement's output metadata. On false, the reason is in c->status(), which the
// caller has to collect.
bool FbColumns::describe(FbConnection* c, FbRef<IMessageMetadata> server)
{
    m_out = std::move(server);
    m_columns.assign(m_out->getCount(c->status()), Column{});
    // Must run before the columns are described: asking for other types changes offsets and
    // lengths throughout the message.
    if (!askReadableTypes(c))
        return false;
    for (unsigned i = 0; i < m_columns.size(); ++i)
        describeColumn(c, i);
    // describeColumn() does not check the status itself, so a failure in one of its calls is
    // noticed here, after the loop.
    if (c->failed())
        return false;
    // The length comes from the final metadata, so the buffer matches the offsets the columns
    // hold.
    m_row.assign(m_out->getMessageLength(c->status()), 0);
    return true;
}

// Needed before describing another statement: describe() appends to m_arrays and leaves the
// special-column flag and the cached record as they are.
void FbColumns::clear()
{
    m_out.reset();
    m_columns.clear();
    m_arrays.clear();
    m_hasSpecialColumns = false;
    m_record.clear();
    m_recordBuilt = false;
}

// Newer types are asked for in forms we read: the output message is described again with them.
bool FbColumns::askReadableTypes(FbConnection* c)
{
    CheckStatusWrapper* st = c->status();
    FbRef<IMetadataBuilder> builder;
    for (unsigned i = 0; i < m_columns.size(); ++i) {
        const unsigned type = m_out->getType(st, i);
        // Kept because the coerced metadata no longer tells it; record() derives the digits of
        // undescribed columns from it.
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
        // Created at the first column that needs it, from the present metadata, so columns not
        // touched below keep their types. Without such a column, m_out stays as it is.
        if (!builder)
            builder.reset(m_out->getBuilder(st));
        if (c->failed())
            break;
        builder->setType(st, i, as);
        builder->setLength(st, i, length);
        // The text carries its own decimal point, so no scale may be applied to it again.
        builder->setScale(st, i, 0);
        builder->setCharSet(st, i, FbCodec::Ascii);
    }
    if (!builder)
        return true;
    FbRef<IMessageMetadata> coerced(c->failed() ? nullptr : builder->getMetadata(st));
    if (c->failed() || !coerced)
        return false;
    // Marks these columns before the new metadata takes over, where a number sent as text looks
    // the same as a real VARCHAR. describeColumn() relies on the mark.
    for (Column& col : m_columns) {
        if (isDecimalAsText(col.declaredType))
            col.kind = Kind::DecimalText;
    }
    m_out = std::move(coerced);
    return true;
}

QString FbColumns::text(FbConnection* c, const char* name) const
{
    return name ? c->codec()->toUnicode(name, qsizetype(std::strlen(name))) : QString();
}

void FbColumns::describeColumn(FbConnection* c, unsigned index)
{
    CheckStatusWrapper* st = c->status();
    Column& col = m_columns[index];
    // Read before the switch, which sets kind for the other columns.
    const bool decimalText = col.kind == Kind::DecimalText;
    col.type = m_out->getType(st, index);
    col.offset = m_out->getOffset(st, index);
    col.nullOffset = m_out->getNullOffset(st, index);
    col.length = m_out->getLength(st, index);
    col.scale = m_out->getScale(st, index);
    const int subType = m_out->getSubType(st, index);
    // The low byte is the character set and the high byte the collation: 0x0104 is set 4, UTF8,
    // with collation 1.
    const int charset = int(m_out->getCharSet(st, index) & 0xFF);
    col.subType = subType;
    switch (col.type) {
    case SQL_TEXT:
    case SQL_VARYING:
        col.codec = c->codecFor(charset);
        // Leaves the kind at DecimalText, so the value is later read as a number.
        if (decimalText)
            break;
        // Without a codec the value is handed out as a QByteArray, undecoded.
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
        // A negative scale counts decimals: NUMERIC(9,2) is an SQL_LONG of scale -2, so it becomes
        // Decimal with width 4, the bytes to load. With scale 0 it is treated as a plain integer.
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
        // Subtype 1 is text. Other subtypes, and text without a codec, are given as bytes.
        col.codec = subType == 1 ? c->codecFor(charset) : nullptr;
        col.kind = col.codec ? Kind::TextBlob : Kind::Blob;
        break;
    case SQL_ARRAY: {
        col.kind = Kind::Array;
        // The slot is the index of the entry added next. An index stays good when m_arrays grows;
        // the reference below is good only until the next entry is added.
        col.arraySlot = int(m_arrays.size());
        ArrayColumn& array = m_arrays.emplace_back();
        array.name = text(c, m_out->getAlias(st, index));
        array.relation = text(c, m_out->getRelation(st, index));
        array.field = text(c, m_out->getField(st, index));
        m_hasSpecialColumns = true;
        break;
    }
    case SQL_NULL:
        col.kind = Kind::Null;
        break;
    default:
        // Describing still succeeds. readRow() reports the column once a row holds a value in it,
        // so rows with NULL there can be read.
        col.kind = Kind::Unsupported;
        m_hasSpecialColumns = true;
        break;
    }
}

// Gives null values and record fields their type, so it has to agree with what valueOf() returns
// for the same kind and policy.
QMetaType FbColumns::typeOf(Kind kind, QSql::NumericalPrecisionPolicy precision)
{
    switch (kind) {
    case Kind::Char:
    case Kind::VarChar:
    case Kind::TextBlob:
        return QMetaType::fromType<QString>();
    case Kind::Bytes:
    case Kind::VarBytes:
    case Kind::Blob:
        return QMetaType::fromType<QByteArray>();
    case Kind::Short:
    case Kind::Long:
        return QMetaType::fromType<int>();
    case Kind::Int64:
        return QMetaType::fromType<qlonglong>();
    case Kind::Decimal:
    case Kind::DecimalText:
        switch (precision) {
        case QSql::HighPrecision:
            return QMetaType::fromType<QString>();
        case QSql::LowPrecisionInt32:
            return QMetaType::fromType<int>();
        case QSql::LowPrecisionInt64:
            return QMetaType::fromType<qlonglong>();
        default:
            return QMetaType::fromType<double>();
        }
    case Kind::Float:
    case Kind::Double:
        return QMetaType::fromType<double>();
    case Kind::Date:
        return QMetaType::fromType<QDate>();
    case Kind::Time:
        return QMetaType::fromType<QTime>();
    case Kind::Timestamp:
        return QMetaType::fromType<QDateTime>();
    case Kind::Boolean:
        return QMetaType::fromType<bool>();
    case Kind::Array:
        return QMetaType::fromType<QVariantList>();
    case Kind::Null:
    case Kind::Unsupported:
        break;
    }
    // An invalid type, from which valueOf() makes an invalid QVariant.
    return QMetaType();
}

QVariant FbColumns::decimalValue(qint64 scaled, int scale, QSql::NumericalPrecisionPolicy precision)
{
    const int decimals = -scale;
    switch (precision) {
    case QSql::HighPrecision: {
        char text[32];
        const qsizetype n = formatDecimal(scaled, decimals, text);
        return QString::fromLatin1(text, n);
    }
    case QSql::LowPrecisionInt32:
        return int(roundScaled(scaled, decimals));
    case QSql::LowPrecisionInt64:
        return roundScaled(scaled, decimals);
    // Goes through the exact decimal text instead of dividing by a power of ten, so the result is
    // the double nearest to the decimal value: 12345 with scale -2 is parsed from "123.45".
    default: {
        char text[32];
        const qsizetype n = formatDecimal(scaled, decimals, text);
        return parseDouble(text, n);
    }
    }
}

// HighPrecision keeps the server's digits as sent. The other policies pass through a double, so
// digits beyond its 15 to 17 are lost.
QVariant FbColumns::decimalTextValue(const char* text, qsizetype size, QSql::NumericalPrecisionPolicy precision)
{
    switch (precision) {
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

bool FbColumns::isNull(int index) const
{
    // Each column has a short of its own in the message, nonzero for NULL. The index is not
    // checked and must be that of a described column.
    return load<short>(m_row.data() + m_columns[size_t(index)].nullOffset) != 0;
}

QVariant FbColumns::value(const Reader& reader, int index, QSqlError* error)
{
    return valueOf(reader, m_columns[size_t(index)], error);
}

// A blob that fails does not stop the row: its value is invalid and the rest are still decoded.
// *error is not cleared here, and after several failures it holds the last.
QList<QVariant> FbColumns::values(const Reader& reader, QSqlError* error)
{
    QList<QVariant> row;
    row.reserve(qsizetype(m_columns.size()));
    for (const Column& col : m_columns)
        row.append(valueOf(reader, col, error));
    return row;
}

QVariant FbColumns::valueOf(const Reader& reader, const Column& col, QSqlError* error)
{
    // Tested before the data is looked at, since a NULL column's data bytes mean nothing. The null
    // returned still carries the column's type.
    if (load<short>(m_row.data() + col.nullOffset) != 0)
        return QVariant(typeOf(col.kind, reader.precision));
    const unsigned char* p = m_row.data() + col.offset;
    const char* text = reinterpret_cast<const char*>(p);
    switch (col.kind) {
    case Kind::Char:
        return charValue(col.codec, text, qsizetype(col.length), col.charLength);
    case Kind::VarChar:
        // A varying value is a two-byte length followed by the text, so decoding starts at byte 2
        // and ignores the unused rest of the column.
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
        return decimalValue(v, col.scale, reader.precision);
    }
    case Kind::DecimalText:
        return decimalTextValue(text + 2, load<unsigned short>(p), reader.precision);
    case Kind::Float:
        return double(load<float>(p));
    case Kind::Double:
        return load<double>(p);
    case Kind::Date:
        return decodeDate(load<ISC_DATE>(p));
    case Kind::Time:
        return decodeTime(load<ISC_TIME>(p));
    case Kind::Timestamp:
        return decodeTimestamp(load<ISC_TIMESTAMP>(p));
    case Kind::Boolean:
        return *p != 0;
    case Kind::TextBlob: {
        // The row holds just the blob's id; the contents are fetched now, at each call. Null bytes
        // mean failure, while an empty blob gives empty bytes that are not null.
        const QByteArray bytes = readBlob(reader, p, error);
        return bytes.isNull() ? QVariant() : QVariant(col.codec->toUnicode(bytes.constData(), bytes.size()));
    }
    case Kind::Blob: {
        const QByteArray bytes = readBlob(reader, p, error);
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

QByteArray FbColumns::readBlob(const Reader& reader, const unsigned char* idBytes, QSqlError* error)
{
    const QString failure = QStringLiteral("Unable to read a blob");
    FbConnection* c = reader.connection;
    // The id can be opened only through a live attachment and transaction, so their absence is
    // reported before the server is called.
    if (!c || !reader.transaction || c->isLost()) {
        *error = QSqlError(failure, QStringLiteral("The row's transaction has ended"), QSqlError::StatementError);
        return QByteArray();
    }
    CheckStatusWrapper* st = c->status();
    ISC_QUAD id = load<ISC_QUAD>(idBytes);
    FbRef<IBlob> blob(c->attachment()->openBlob(st, reader.transaction, &id, 0, nullptr));
    if (c->failed()) {
        *error = c->takeError(failure, QSqlError::StatementError);
        return QByteArray();
    }
    // Not null from the start, because callers take null bytes as a failed read.
    QByteArray out("");
    qsizetype used = 0;
    constexpr unsigned kChunk = 32768;
    for (;;) {
        out.resize(used + kChunk);
        unsigned got = 0;
        const int r = blob->getSegment(st, kChunk, out.data() + used, &got);
        // RESULT_SEGMENT means the segment was longer than the chunk and its rest comes with the
        // next call. The end of the blob and an error both leave the loop; the status tells them
        // apart below.
        if (r != IStatus::RESULT_OK && r != IStatus::RESULT_SEGMENT)
            break;
        used += got;
    }
    // Cuts off the unused part of the last chunk. With full chunks, a blob of 70000 bytes grows
    // the buffer to 98304 before this.
    out.resize(used);
    if (c->failed()) {
        *error = c->takeError(failure, QSqlError::StatementError);
        return QByteArray();
    }
    // The contents are complete by now, so a failed close is dropped and does not spoil the value.
    // A successful close releases the interface itself, and closed() records that for the
    // reference.
    blob->close(st);
    if (c->failed())
        c->dropError();
    else
        blob.closed();
    return out;
}

// Call it after each fetch and before asking for values, since valueOf() hands out the array
// stored here. A false return fails the whole row.
bool FbColumns::readRow(const Reader& reader, QSqlError* error)
{
    if (!m_hasSpecialColumns)
        return true;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const Column& col = m_columns[i];
        if (col.kind != Kind::Array && col.kind != Kind::Unsupported)
            continue;
        const bool null = load<short>(m_row.data() + col.nullOffset) != 0;
        if (col.kind == Kind::Array) {
            ArrayColumn& array = m_arrays[size_t(col.arraySlot)];
            // Set to a typed null first, so that a NULL or a failed read does not leave the
            // previous row's array in place.
            array.value = QVariant(typeOf(col.kind, reader.precision));
            if (!null && !readArray(reader, &array, m_row.data() + col.offset, error))
                return false;
        } else if (!null) {
            FbConnection* c = reader.connection;
            const QString alias = text(c, m_out->getAlias(c->status(), unsigned(i)));
            // Clears what getAlias() may have left in the status, so that it is not taken for the
            // failure of a later call.
            c->dropError();
            *error = QSqlError(QStringLiteral("Unable to fetch row"),
                               QStringLiteral("Column %1 is of a type (%2) that cannot be read").arg(alias).arg(col.type),
                               QSqlError::StatementError);
            return false;
        }
    }
    return true;
}

bool FbColumns::readArray(const Reader& reader, ArrayColumn* column, const unsigned char* id, QSqlError* error)
{
    FbConnection* c = reader.connection;
    if (!column->described) {
        // Set before the attempt, so the system tables are queried once per column. If that fails,
        // later rows report the stored error without asking again.
        column->described = true;
        if (column->relation.isEmpty() || column->field.isEmpty())
            column->error = QStringLiteral("The array column %1 comes from no table, so its elements cannot be described")
                                .arg(column->name);
        else
            column->array = FbArray::describe(reader.driver, column->relation, column->field, &column->error);
    }
    if (!column->array) {
        *error = QSqlError(QStringLiteral("Unable to read an array"), column->error, QSqlError::StatementError);
        return false;
    }
    const FbArray& array = *column->array;
    std::vector<unsigned char> slice;
    if (!array.read(c, reader.transaction, load<ISC_QUAD>(id), &slice)) {
        *error = c->takeError(QStringLiteral("Unable to read an array"), QSqlError::StatementError);
        return false;
    }
    const bool isText = array.element() == FbArray::Element::Char || array.element() == FbArray::Element::VarChar;
    const FbCodec* codec = isText ? c->codecFor(array.charset()) : nullptr;
    const unsigned char* p = slice.data();
    // p is passed by reference and moves through the slice as the nested lists are built.
    column->value = arrayLevel(array, p, 0, codec, reader.precision);
    return true;
}

// Builds one list per dimension. With extents {2, 3} the outer call makes two lists of three
// elements, and p moves on by six element lengths in total. Elements lie in the order they are
// visited, as the last dimension varies fastest, so no index is computed. The slice must hold the
// product of the extents.
QVariant FbColumns::arrayLevel(const FbArray& array, const unsigned char*& p, size_t dimension, const FbCodec* codec,
                               QSql::NumericalPrecisionPolicy precision)
{
    const int n = array.extents()[dimension];
    const bool elements = dimension + 1 == array.extents().size();
    QVariantList list;
    list.reserve(n);
    for (int i = 0; i < n; ++i) {
        if (elements) {
            list.append(elementValue(array, p, codec, precision));
            p += array.elementLength();
        } else {
            list.append(arrayLevel(array, p, dimension + 1, codec, precision));
        }
    }
    return list;
}

QVariant FbColumns::elementValue(const FbArray& array, const unsigned char* p, const FbCodec* codec,
                                 QSql::NumericalPrecisionPolicy precision)
{
    const char* text = reinterpret_cast<const char*>(p);
    const qsizetype length = qsizetype(array.elementLength());
    const int scale = array.scale();
    switch (array.element()) {
    case FbArray::Element::Short:
        // Scaled integers follow the precision policy just as ordinary columns do; unscaled ones
        // ignore it.
        return scale < 0 ? decimalValue(load<qint16>(p), scale, precision) : QVariant(int(load<qint16>(p)));
    case FbArray::Element::Long:
        return scale < 0 ? decimalValue(load<qint32>(p), scale, precision) : QVariant(load<qint32>(p));
    case FbArray::Element::Int64:
        return scale < 0 ? decimalValue(load<qint64>(p), scale, precision) : QVariant(load<qint64>(p));
    case FbArray::Element::Float:
        return double(load<float>(p));
    case FbArray::Element::Double:
        return load<double>(p);
    case FbArray::Element::Date:
        return decodeDate(load<ISC_DATE>(p));
    case FbArray::Element::Time:
        return decodeTime(load<ISC_TIME>(p));
    case FbArray::Element::Timestamp:
        return decodeTimestamp(load<ISC_TIMESTAMP>(p));
    case FbArray::Element::Boolean:
        return *p != 0;
    case FbArray::Element::Char:
        if (!codec)
            return QByteArray(text, length); // binary, padded with zero bytes as stored
        return charValue(codec, text, length, array.charLength());
    case FbArray::Element::VarChar: {
        // No length is read for a VARCHAR element, so zero bytes mark its end. Binary data loses
        // its trailing zeros but keeps those inside; text, below, stops at the first zero, or at
        // the full element length if there is none.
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

QSqlRecord FbColumns::record(FbConnection* c, const QSqlDriver* driver) const
{
    // Built at the first call and then kept until clear(). Without a description or a connection,
    // the record is returned as it stands and not marked as built.
    if (m_recordBuilt || !m_out || !c)
        return m_record;
    CheckStatusWrapper* st = c->status();
    // NUMERIC and DECIMAL columns of a table or view: the precision they were declared with.
    std::unique_ptr<QSqlQuery> precisionQuery;
    // Returns 0 for expressions and when the query fails or finds nothing; the caller then falls
    // back on the storage type.
    const auto declaredPrecision = [&](unsigned index) {
        const QString relation = text(c, m_out->getRelation(st, index));
        const QString field = text(c, m_out->getField(st, index));
        if (relation.isEmpty() || field.isEmpty())
            return 0;
        // Prepared for the first column that needs it and run again with new names for the others,
        // so a record without such columns costs no query.
        if (!precisionQuery) {
            precisionQuery = std::make_unique<QSqlQuery>(driver->createResult());
            precisionQuery->setForwardOnly(true);
            precisionQuery->prepare(QStringLiteral(
                "SELECT f.RDB$FIELD_PRECISION FROM RDB$RELATION_FIELDS r "
                "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE "
                "WHERE r.RDB$RELATION_NAME = ? AND r.RDB$FIELD_NAME = ?"));
        }
        precisionQuery->addBindValue(relation);
        precisionQuery->addBindValue(field);
        const int precision = precisionQuery->exec() && precisionQuery->next() ? precisionQuery->value(0).toInt() : 0;
        // Ends this run's result so that the query can be run for the next column.
        precisionQuery->finish();
        return precision;
    };
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const Column& col = m_columns[i];
        const unsigned index = unsigned(i);
        // Values of NUMERIC and DECIMAL columns are doubles unless the precision policy says else.
        QSqlField field(text(c, m_out->getAlias(st, index)), typeOf(col.kind, QSql::LowPrecisionDouble),
                        text(c, m_out->getRelation(st, index)));
        // NUMERIC(9,0) has no decimals and is read as a plain integer, so its kind does not show
        // it; subtype 1 (NUMERIC) or 2 (DECIMAL) does.
        const bool numeric = col.kind == Kind::Decimal || col.kind == Kind::DecimalText
                          || (isIntegerType(col.type) && (col.subType == 1 || col.subType == 2));
        if (numeric) {
            // Digits, as Qt's drivers give the length of NUMERIC and DECIMAL.
            const int precision = declaredPrecision(index);
            // A NUMERIC(12,2) table column gets length 12 and, below, precision 2. An expression
            // stored in 64 bits gets length 18.
            field.setLength(precision > 0 ? precision : storageDigits(col.declaredType));
        } else {
            // Text is measured in characters: VARCHAR(10) in UTF8 takes 40 bytes in the message
            // but gets length 10.
            field.setLength(col.kind == Kind::Char || col.kind == Kind::VarChar ? col.charLength : int(col.length));
        }
        field.setPrecision(col.kind == Kind::Decimal ? -col.scale : 0);
        field.setRequiredStatus(m_out->isNullable(st, index) ? QSqlField::Optional : QSqlField::Required);
        field.setSqlType(int(col.type));
        m_record.append(field);
    }
    // A name or flag that could not be read leaves its field incomplete without failing the
    // record, and the status is cleared for the next call.
    c->dropError();
    m_recordBuilt = true;
    return m_record;
}
