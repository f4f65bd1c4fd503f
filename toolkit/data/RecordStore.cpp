/*
 * Keeps rows of typed values as packed bytes in large memory blocks, with one pointer per row in
 * m_rows. A write encodes the values column by column into m_scratch, copies the result into a
 * block and points the row at it; a read walks the row from its first column, skipping or
 * decoding. The types must be set before rows are added, since the bytes can only be read with
 * them. Bytes of replaced or removed rows stay in their block until clear.
 */
#include "toolkit/data/RecordStore.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cstring>

namespace toolkit {

namespace {

constexpr std::size_t BlockSize = 1 << 20;

// Writes seven bits per byte, lowest first, with the top bit set on all but the last. 300 becomes
// 0xAC 0x02: its low seven bits are 44, which with 0x80 gives 0xAC, and 300 >> 7 is 2.
void putVarint(std::vector<char>& out, std::uint64_t v)
{
    while (v >= 0x80) {
        out.push_back(char((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.push_back(char(v));
}

// Leaves p just after the number, where the bytes of the value begin. No end is checked, so p must
// point at something putVarint wrote.
std::uint64_t getVarint(const char*& p)
{
    std::uint64_t v = 0;
    int shift = 0;
    for (;;) {
        const auto b = static_cast<unsigned char>(*p++);
        v |= std::uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            return v;
        shift += 7;
    }
}

void put64(std::vector<char>& out, std::uint64_t v)
{
    char b[8];
    std::memcpy(b, &v, 8);
    out.insert(out.end(), b, b + 8);
}

// memcpy is needed because a value may start at any address within a row; the bytes are in the
// machine's own order, as put64 left them.
std::uint64_t get64(const char* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

bool isBytesType(FieldType t)
{
    return t == FieldType::String || t == FieldType::Memo || t == FieldType::Bcd || t == FieldType::Blob;
}

} // namespace

void RecordStore::setTypes(std::vector<FieldType> types)
{
    // Rows encoded with the old types could not be read with the new ones.
    clear();
    m_types = std::move(types);
}

void RecordStore::clear()
{
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_blocks.clear();
    m_blockSizes.clear();
    m_free = nullptr;
    m_freeLeft = 0;
}

// Hands out the next n bytes of the current block, or starts a new block when they do not fit,
// leaving the rest of the old one unused. A row larger than BlockSize gets a block of its own
// size. Bytes handed out never move, which lets m_rows hold plain pointers.
char* RecordStore::allocate(std::size_t n)
{
    if (n > m_freeLeft) {
        const std::size_t size = std::max(BlockSize, n);
        m_blocks.emplace_back(new char[size]);
        m_blockSizes.push_back(size);
        m_free = m_blocks.back().get();
        m_freeLeft = size;
    }
    char* p = m_free;
    m_free += n;
    m_freeLeft -= n;
    return p;
}

// Layout per column: bytes types: varint(len + 1), 0 = null, then the bytes;
// fixed types: one tag byte (0 null, 1 present) then 8 bytes (1 for Boolean).
const char* RecordStore::encode(const QVariant* values)
{
    m_scratch.clear();
    for (std::size_t c = 0; c < m_types.size(); ++c) {
        const QVariant& v = values[c];
        const FieldType t = m_types[c];
        const bool null = v.isNull() || !v.isValid();
        if (isBytesType(t)) {
            if (null) {
                m_scratch.push_back(0);
                continue;
            }
            QByteArray bytes;
            if (t == FieldType::Blob)
                bytes = v.toByteArray();
            else
                bytes = v.toString().toUtf8();
            // The length is stored plus one to keep 0 free for null: an empty string is written as
            // 1, and "abc" as 4 followed by its three bytes.
            putVarint(m_scratch, std::uint64_t(bytes.size()) + 1);
            m_scratch.insert(m_scratch.end(), bytes.constData(), bytes.constData() + bytes.size());
            continue;
        }
        m_scratch.push_back(null ? 0 : 1);
        if (null)
            continue;
        switch (t) {
        case FieldType::Boolean:
            m_scratch.push_back(v.toBool() ? 1 : 0);
            break;
        case FieldType::Float: {
            const double d = v.toDouble();
            std::uint64_t bits;
            std::memcpy(&bits, &d, 8);
            put64(m_scratch, bits);
            break;
        }
        case FieldType::Date:
            put64(m_scratch, std::uint64_t(v.toDate().toJulianDay()));
            break;
        case FieldType::Time:
            put64(m_scratch, std::uint64_t(v.toTime().msecsSinceStartOfDay()));
            break;
        case FieldType::DateTime: {
            // The day number sits from bit 27 up and the milliseconds of the day below it. A day
            // has at most 86,399,999 of them, less than 2^27 = 134,217,728, so they cannot reach
            // the day's bits.
            const QDateTime dt = v.toDateTime();
            // date and time kept apart, so no time zone enters the stored value
            put64(m_scratch, (std::uint64_t(dt.date().toJulianDay()) << 27) | std::uint64_t(dt.time().msecsSinceStartOfDay()));
            break;
        }
        default: // Integer, LargeInt
            put64(m_scratch, std::uint64_t(v.toLongLong()));
            break;
        }
    }
    // Space is taken only now that the row's full size is known, so each row lies in one piece.
    char* p = allocate(m_scratch.size());
    std::memcpy(p, m_scratch.data(), m_scratch.size());
    return p;
}

void RecordStore::appendRow(const QVariant* values)
{
    m_rows.push_back(encode(values));
}

// Writes a fresh encoding instead of overwriting, since the new one may be longer. at throws when
// there is no such row.
void RecordStore::setRow(int row, const QVariant* values)
{
    m_rows.at(std::size_t(row)) = encode(values);
}

// row must lie between 0 and the row count; the count itself appends.
void RecordStore::insertRow(int row, const QVariant* values)
{
    const char* p = encode(values);
    m_rows.insert(m_rows.begin() + row, p);
}

void RecordStore::removeRow(int row)
{
    m_rows.erase(m_rows.begin() + row);
}

// Returns where the next column starts. A null takes one byte in either layout. This, decode and
// encode must change together, or every later column of the row is misread.
const char* RecordStore::skip(FieldType t, const char* p)
{
    if (isBytesType(t)) {
        const std::uint64_t n = getVarint(p);
        return n ? p + (n - 1) : p;
    }
    if (*p++ == 0)
        return p;
    return p + (t == FieldType::Boolean ? 1 : 8);
}

// A null comes back as a null variant that still carries the column's type. Memo and Bcd values
// come back as strings.
QVariant RecordStore::decode(FieldType t, const char* p)
{
    if (isBytesType(t)) {
        const std::uint64_t n = getVarint(p);
        if (n == 0)
            return t == FieldType::Blob ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(QMetaType::fromType<QString>());
        if (t == FieldType::Blob)
            return QByteArray(p, qsizetype(n - 1));
        return QString::fromUtf8(p, qsizetype(n - 1));
    }
    const bool present = *p++ != 0;
    switch (t) {
    case FieldType::Boolean:
        return present ? QVariant(*p != 0) : QVariant(QMetaType::fromType<bool>());
    case FieldType::Float: {
        if (!present)
            return QVariant(QMetaType::fromType<double>());
        const std::uint64_t bits = get64(p);
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    case FieldType::Date:
        return present ? QVariant(QDate::fromJulianDay(qint64(get64(p)))) : QVariant(QMetaType::fromType<QDate>());
    case FieldType::Time:
        return present ? QVariant(QTime::fromMSecsSinceStartOfDay(int(get64(p)))) : QVariant(QMetaType::fromType<QTime>());
    case FieldType::DateTime: {
        if (!present)
            return QVariant(QMetaType::fromType<QDateTime>());
        const std::uint64_t v = get64(p);
        // The shift and the 27-bit mask undo the packing; built from a date and a time alone, the
        // result is in local time.
        return QDateTime(QDate::fromJulianDay(qint64(v >> 27)), QTime::fromMSecsSinceStartOfDay(int(v & ((1u << 27) - 1))));
    }
    case FieldType::Integer:
        return present ? QVariant(int(qint64(get64(p)))) : QVariant(QMetaType::fromType<int>());
    default:
        return present ? QVariant(qlonglong(get64(p))) : QVariant(QMetaType::fromType<qlonglong>());
    }
}

QVariant RecordStore::value(int row, int col) const
{
    const char* p = m_rows.at(std::size_t(row));
    // Columns have no fixed offsets, so each earlier one is stepped over. To read a whole row,
    // readRow is cheaper: it goes through the bytes once.
    for (int c = 0; c < col; ++c)
        p = skip(m_types[std::size_t(c)], p);
    return decode(m_types.at(std::size_t(col)), p);
}

bool RecordStore::isNull(int row, int col) const
{
    const char* p = m_rows.at(std::size_t(row));
    for (int c = 0; c < col; ++c)
        p = skip(m_types[std::size_t(c)], p);
    // One byte settles it in both layouts. A present value never starts with 0, because its varint
    // is at least 1 and a longer one has the top bit set: 128 starts with 0x80.
    return *p == 0;
}

void RecordStore::readRow(int row, std::vector<QVariant>& out) const
{
    out.resize(m_types.size());
    const char* p = m_rows.at(std::size_t(row));
    for (std::size_t c = 0; c < m_types.size(); ++c) {
        out[c] = decode(m_types[c], p);
        p = skip(m_types[c], p);
    }
}

// Counts whole blocks, so unused space and the bytes of replaced rows are included; m_scratch is
// not.
std::size_t RecordStore::bytesUsed() const
{
    std::size_t n = m_rows.capacity() * sizeof(const char*);
    for (std::size_t s : m_blockSizes)
        n += s;
    return n;
}

} // namespace toolkit
