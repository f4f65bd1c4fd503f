/*
 * Reads a whole array column value as one block of raw bytes. describe looks the column up in the
 * system tables, then has setElement fix the element size, readBounds work out the block length
 * and buildSdl write the slice description that the server needs. These steps depend on each other
 * in that order. The finished object is not changed by read, which can fetch one array after
 * another by id.
 */
#include "fbdriver/FbArray.h"

#include "fbdriver/FbCodec.h"
#include "fbdriver/FbConnection.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <firebird/Interface.h>

#include <limits>

namespace {

// Types as RDB$FIELDS.RDB$FIELD_TYPE holds them (BLR codes).
enum : int {
    kShort = 7, kLong = 8, kFloat = 10, kDFloat = 11, kDate = 12, kTime = 13, kText = 14, kInt64 = 16,
    kBoolean = 23, kDouble = 27, kTimestamp = 35, kVarying = 37, kCString = 40
};

// Writes value in the shortest of three forms, a type byte followed by the number with its low
// byte first. 5 takes one byte after the type; 300 is beyond 127, so it becomes a short with the
// bytes 44 and 1.
void appendLiteral(std::vector<unsigned char>* sdl, int value)
{
    if (value >= -128 && value <= 127) {
        sdl->push_back(isc_sdl_tiny_integer);
        sdl->push_back(static_cast<unsigned char>(value));
    } else if (value >= -32768 && value <= 32767) {
        sdl->push_back(isc_sdl_short_integer);
        sdl->push_back(static_cast<unsigned char>(value));
        sdl->push_back(static_cast<unsigned char>(value >> 8));
    } else {
        sdl->push_back(isc_sdl_long_integer);
        for (int shift = 0; shift < 32; shift += 8)
            sdl->push_back(static_cast<unsigned char>(static_cast<unsigned>(value) >> shift));
    }
}

void appendWord(std::vector<unsigned char>* sdl, unsigned value)
{
    sdl->push_back(static_cast<unsigned char>(value));
    sdl->push_back(static_cast<unsigned char>(value >> 8));
}

} // namespace

// Returns null with *error set when any step fails, so a caller never gets a half-built object.
// The names are bound as text and compared as they stand: they must have the case in which the
// system tables store them.
std::unique_ptr<FbArray> FbArray::describe(const QSqlDriver* driver, const QString& relation, const QString& field,
                                           QString* error)
{
    const QString column = relation + QLatin1Char('.') + field;
    QSqlQuery q(driver->createResult());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT f.RDB$FIELD_TYPE, f.RDB$FIELD_SCALE, f.RDB$FIELD_LENGTH, f.RDB$CHARACTER_LENGTH, "
                             "f.RDB$CHARACTER_SET_ID, f.RDB$DIMENSIONS, TRIM(f.RDB$FIELD_NAME) "
                             "FROM RDB$RELATION_FIELDS r JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE "
                             "WHERE r.RDB$RELATION_NAME = ? AND r.RDB$FIELD_NAME = ?"));
    q.addBindValue(relation);
    q.addBindValue(field);
    // A query that ran but found no row leaves no valid error, so that case gets a message of its
    // own.
    if (!q.exec() || !q.next()) {
        *error = q.lastError().isValid() ? q.lastError().databaseText()
                                         : QStringLiteral("The array column %1 is not described in the database").arg(column);
        return nullptr;
    }
    // Everything is copied out of the row now, because readBounds prepares the same query object
    // again and the row is lost then.
    const int type = q.value(0).toInt();
    const int scale = q.value(1).toInt();
    const int length = q.value(2).toInt();
    const int charLength = q.value(3).toInt();
    const int charset = q.value(4).toInt();
    const int dimensions = q.value(5).toInt();
    const QString domain = q.value(6).toString();

    std::unique_ptr<FbArray> array(new FbArray);
    // The character set has to be in place before setElement, which reads it to choose how text
    // elements are fetched.
    array->m_scale = scale;
    array->m_charset = charset;
    unsigned char asked = 0;
    if (!array->setElement(type, length, charLength, &asked)) {
        *error = QStringLiteral("The elements of the array column %1 are of a type (%2) that cannot be read")
                     .arg(column)
                     .arg(type);
        return nullptr;
    }
    // The upper limit on length also lets buildSdl write it as a two-byte word.
    if (length <= 0 || length > 32767 || dimensions <= 0 || dimensions > 16) {
        *error = QStringLiteral("The array column %1 has a description that cannot be read").arg(column);
        return nullptr;
    }
    std::vector<std::pair<int, int>> bounds;
    if (!array->readBounds(q, column, domain, dimensions, &bounds, error))
        return nullptr;
    array->buildSdl(relation, field, asked, unsigned(length), bounds);
    return array;
}

// The element's type from its BLR code, and the type the slice is asked for in (*asked).
bool FbArray::setElement(int type, int length, int charLength, unsigned char* asked)
{
    *asked = static_cast<unsigned char>(type);
    switch (type) {
    case kShort:
        m_element = Element::Short;
        m_elementLength = 2;
        return true;
    case kLong:
        m_element = Element::Long;
        m_elementLength = 4;
        return true;
    case kInt64:
        m_element = Element::Int64;
        m_elementLength = 8;
        return true;
    case kFloat:
        m_element = Element::Float;
        m_elementLength = 4;
        return true;
    case kDouble:
    case kDFloat:
        m_element = Element::Double;
        m_elementLength = 8;
        *asked = kDouble;
        return true;
    case kDate:
        m_element = Element::Date;
        m_elementLength = 4;
        return true;
    case kTime:
        m_element = Element::Time;
        m_elementLength = 4;
        return true;
    case kTimestamp:
        m_element = Element::Timestamp;
        m_elementLength = 8;
        return true;
    case kBoolean:
        m_element = Element::Boolean;
        m_elementLength = 1;
        return true;
    case kText:
        m_element = Element::Char;
        m_elementLength = unsigned(length);
        // Without a stored character length it is derived from the byte length: 30 bytes at 3
        // bytes per character give 10.
        m_charLength = charLength > 0 ? charLength : length / FbCodec::bytesPerChar(m_charset);
        *asked = blr_text2;
        return true;
    case kVarying:
    case kCString:
        m_element = Element::VarChar;
        if (m_charset == FbCodec::Octets) {
            // As text padded with zero bytes: a NUL ends nothing then.
            m_elementLength = unsigned(length);
            *asked = blr_text2;
        } else {
            // The server hands varying elements over NUL-terminated, in two bytes more.
            m_elementLength = unsigned(length) + 2;
            *asked = blr_varying2;
        }
        return true;
    default:
        return false;
    }
}

// The bounds of each dimension of domain, read with q, and the extents and slice length they give;
// false with *error set.
bool FbArray::readBounds(QSqlQuery& q, const QString& column, const QString& domain, int dimensions,
                         std::vector<std::pair<int, int>>* bounds, QString* error)
{
    q.prepare(QStringLiteral("SELECT RDB$LOWER_BOUND, RDB$UPPER_BOUND FROM RDB$FIELD_DIMENSIONS "
                             "WHERE RDB$FIELD_NAME = ? ORDER BY RDB$DIMENSION"));
    q.addBindValue(domain);
    // Counts the elements over all dimensions. Bounds 0..4 and 1..3 have extents 5 and 3, so 15
    // elements, and a slice of 60 bytes if each takes 4.
    qint64 count = 1;
    if (q.exec()) {
        while (q.next()) {
            const int lower = q.value(0).toInt();
            const int upper = q.value(1).toInt();
            bounds->emplace_back(lower, upper);
            // Widened before subtracting, since the distance between two int bounds may not fit an
            // int. An upper bound below the lower one counts as zero elements and is refused after
            // the loop.
            const qint64 extent = qint64(upper) - lower + 1;
            m_extents.push_back(int(qBound<qint64>(0, extent, qint64(std::numeric_limits<int>::max()))));
            count *= qMax<qint64>(extent, 0);
            // Stopping here keeps the next product within 64 bits. The oversized count then fails
            // the slice check below, even if some dimensions were not read.
            if (count > std::numeric_limits<int>::max())
                break;
        }
    }
    // Covers a failed exec as well as a fetch that broke off, which ends the loop just as the last
    // row does.
    if (q.lastError().isValid()) {
        *error = q.lastError().databaseText();
        return false;
    }
    const qint64 slice = count * qint64(m_elementLength);
    // The slice length is passed to getSlice as an int, hence the limit. A number of bound rows
    // other than the declared dimensions is refused too, because the description needs one loop
    // per dimension.
    if (int(bounds->size()) != dimensions || count <= 0 || slice > std::numeric_limits<int>::max()) {
        *error = QStringLiteral("The array column %1 has bounds that cannot be read").arg(column);
        return false;
    }
    m_sliceLength = unsigned(slice);
    return true;
}

void FbArray::buildSdl(const QString& relation, const QString& field, unsigned char blrType, unsigned length,
                       const std::vector<std::pair<int, int>>& bounds)
{
    // The whole array, every element in the order the server stores them (row-major). Text keeps
    // the column's own character set: the result decodes it as it decodes a column.
    std::vector<unsigned char>& s = m_sdl;
    s = {isc_sdl_version1, isc_sdl_struct, 1, blrType};
    switch (blrType) {
    case blr_short:
    case blr_long:
    case blr_int64:
        // The scale goes out as one signed byte: -2 becomes 254.
        s.push_back(static_cast<unsigned char>(static_cast<signed char>(m_scale)));
        break;
    case blr_text2:
    case blr_varying2:
        appendWord(&s, unsigned(m_charset));
        appendWord(&s, length);
        break;
    default:
        break;
    }
    // Names in the system tables' own set.
    const QByteArray relationName = relation.toUtf8();
    const QByteArray fieldName = field.toUtf8();
    s.push_back(isc_sdl_relation);
    s.push_back(static_cast<unsigned char>(relationName.size()));
    s.insert(s.end(), relationName.begin(), relationName.end());
    s.push_back(isc_sdl_field);
    s.push_back(static_cast<unsigned char>(fieldName.size()));
    s.insert(s.end(), fieldName.begin(), fieldName.end());
    // One loop per dimension, numbered from 0. A lower bound of 1 is implied by the short form, so
    // 1..3 writes only the 3, while 0..4 writes both 0 and 4.
    for (size_t n = 0; n < bounds.size(); ++n) {
        if (bounds[n].first == 1) {
            s.push_back(isc_sdl_do1);
            s.push_back(static_cast<unsigned char>(n));
        } else {
            s.push_back(isc_sdl_do2);
            s.push_back(static_cast<unsigned char>(n));
            appendLiteral(&s, bounds[n].first);
        }
        appendLiteral(&s, bounds[n].second);
    }
    // The loop body: one element, indexed by the loop variables in dimension order. The first
    // dimension is the outermost loop, so the last index changes fastest in the slice.
    s.push_back(isc_sdl_element);
    s.push_back(1);
    s.push_back(isc_sdl_scalar);
    s.push_back(0);
    s.push_back(static_cast<unsigned char>(bounds.size()));
    for (size_t n = 0; n < bounds.size(); ++n) {
        s.push_back(isc_sdl_variable);
        s.push_back(static_cast<unsigned char>(n));
    }
    s.push_back(isc_sdl_eoc);
}

bool FbArray::read(FbConnection* c, Firebird::ITransaction* transaction, const ISC_QUAD& id,
                   std::vector<unsigned char>* slice) const
{
    // Sizes the buffer to exactly what getSlice is told it may fill; bytes the server leaves
    // untouched stay zero.
    slice->assign(m_sliceLength, 0);
    // getSlice takes a pointer to a modifiable id, so it gets a copy and the caller's stays as it
    // was.
    ISC_QUAD arrayId = id;
    c->attachment()->getSlice(c->status(), transaction, &arrayId, unsigned(m_sdl.size()), m_sdl.data(), 0, nullptr,
                              int(m_sliceLength), slice->data());
    // Success is judged by the connection's status alone; after false the contents of slice must
    // not be used.
    return !c->failed();
}
