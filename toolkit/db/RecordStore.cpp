/*
 * Packs rows of QVariant values into byte runs inside large blocks and unpacks them on demand,
 * with one pointer per row. A write goes through encode: prepareBytes converts the values and
 * bounds the row's size, then putBytes and putFixed write the columns one after another. No column
 * offsets are kept, so a read walks from the row's start with skip and turns the wanted cell back
 * with decode. Both directions rely on m_types, so setTypes comes before the first row, and a
 * layout change must reach the put functions, skip, decode and isNull together.
 */
#include "toolkit/db/RecordStore.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cstring>

namespace toolkit {

namespace {

constexpr std::size_t BlockSize = 1 << 20;

// Reads seven bits per byte, lowest group first, until a byte without the high bit, and leaves p
// just past it. The bytes AC 02 give 44 + (2 << 7) = 300.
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

std::uint64_t get64(const char* p)
{
    std::uint64_t v;
    // Values follow text of any length, so p may be unaligned; memcpy reads it where a pointer
    // cast could not.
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
    // Stored rows carry no type information and could not be decoded under other types.
    clear();
    m_types = std::move(types);
}

void RecordStore::clear()
{
    m_rows.clear();
    m_rows.shrink_to_fit();
    // The row pointers point into these blocks, so both go together, and m_free is reset because
    // it points into the last one.
    m_blocks.clear();
    m_blockSizes.clear();
    m_free = nullptr;
    m_freeLeft = 0;
}

namespace {

// UTF-8 bytes of UTF-16 text; an unpaired surrogate becomes '?', as QString::toUtf8 makes it.
std::size_t utf8Length(const char16_t* s, qsizetype n)
{
    std::size_t len = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = s[i];
        // A high surrogate in the last position has no partner and counts as a lone one.
        const bool pair = QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(s[i + 1]);
        if (pair) {
            len += 4;
            ++i;
            continue;
        }
        // One byte for ASCII and for a lone surrogate's '?', two up to U+07FF, three beyond.
        len += (u < 0x80 || QChar::isSurrogate(u)) ? 1 : u < 0x800 ? 2 : 3;
    }
    return len;
}

// Must write exactly as many bytes as utf8Length counted, because that count is already stored in
// front of the text; a change to one function's cases needs the same change in the other.
char* putUtf8(char* out, const char16_t* s, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        char32_t u = s[i];
        if (u < 0x80) {
            *out++ = char(u);
            continue;
        }
        if (u < 0x800) {
            *out++ = char(0xC0 | (u >> 6));
            *out++ = char(0x80 | (u & 0x3F));
            continue;
        }
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
            // Consumes the second unit as well: D83D DE00 becomes U+1F600, written as F0 9F 98 80.
            u = QChar::surrogateToUcs4(char16_t(u), s[++i]);
            *out++ = char(0xF0 | (u >> 18));
            *out++ = char(0x80 | ((u >> 12) & 0x3F));
            *out++ = char(0x80 | ((u >> 6) & 0x3F));
            *out++ = char(0x80 | (u & 0x3F));
            continue;
        }
        if (QChar::isSurrogate(u)) {
            *out++ = '?';
            continue;
        }
        *out++ = char(0xE0 | (u >> 12));
        *out++ = char(0x80 | ((u >> 6) & 0x3F));
        *out++ = char(0x80 | (u & 0x3F));
    }
    return out;
}

char* putVarint(char* out, std::uint64_t v)
{
    while (v >= 0x80) {
        *out++ = char((v & 0x7F) | 0x80);
        v >>= 7;
    }
    *out++ = char(v);
    return out;
}

char* put64(char* out, std::uint64_t v)
{
    std::memcpy(out, &v, 8);
    return out + 8;
}

} // namespace

// Layout per column: bytes types: varint(len + 1), 0 = null, then the bytes;
// fixed types: one tag byte (0 null, 1 present) then 8 bytes (1 for Boolean).
// Written straight into the arena: a million rows are read into memory on the way in, so text goes
// from the value's own characters to UTF-8 with no copy in between.
const char* RecordStore::encode(const QVariant* values)
{
    // The bound is taken before writing because the put functions do not check for room.
    const std::size_t bound = prepareBytes(values);
    if (bound > m_freeLeft) {
        // A row never spans two blocks. One larger than BlockSize gets a block of its own size,
        // and what was left of the previous block stays unused.
        const std::size_t size = std::max(BlockSize, bound);
        m_blocks.emplace_back(new char[size]);
        m_blockSizes.push_back(size);
        m_free = m_blocks.back().get();
        m_freeLeft = size;
    }
    char* const start = m_free;
    char* p = start;
    for (std::size_t c = 0; c < m_types.size(); ++c) {
        const QVariant& v = values[c];
        const FieldType t = m_types[c];
        const bool null = v.isNull() || !v.isValid();
        if (isBytesType(t)) {
            if (null)
                *p++ = 0;
            else
                p = putBytes(p, c);
            continue;
        }
        *p++ = null ? 0 : 1;
        if (!null)
            p = putFixed(p, t, v);
    }
    // Only the bytes written are taken, not the bound, so the next row starts right behind this
    // one.
    const auto used = std::size_t(p - start);
    m_free += used;
    m_freeLeft -= used;
    return start;
}

// What each text and binary column of the row holds, and room enough for the whole row.
std::size_t RecordStore::prepareBytes(const QVariant* values)
{
    const std::size_t columns = m_types.size();
    m_text.resize(columns);
    std::size_t bound = 0;
    for (std::size_t c = 0; c < columns; ++c) {
        const QVariant& v = values[c];
        const FieldType t = m_types[c];
        if (!isBytesType(t)) {
            // One tag byte and at most eight bytes of value.
            bound += 9;
            continue;
        }
        // A 64-bit varint takes at most ten bytes.
        bound += 10;
        if (v.isNull() || !v.isValid())
            continue;
        if (t == FieldType::Blob) {
            m_text[c].bytes = v.toByteArray();
            bound += std::size_t(m_text[c].bytes.size());
        } else {
            // A value that already holds a QString is read in place; other types are converted
            // into the column's own string, which stays alive until putBytes has used it.
            const QString* text = v.metaType() == QMetaType::fromType<QString>() ? static_cast<const QString*>(v.constData())
                                                                                 : nullptr;
            if (!text) {
                m_text[c].converted = v.toString();
                text = &m_text[c].converted;
            }
            m_text[c].text = text;
            // A UTF-16 unit needs at most three bytes, and a surrogate pair needs four for its two
            // units, so this avoids counting the text twice.
            bound += 3 * std::size_t(text->size());
        }
    }
    return bound;
}

// Column c's text (as UTF-8) or bytes, as prepareBytes found them.
char* RecordStore::putBytes(char* p, std::size_t c)
{
    TextColumn& column = m_text[c];
    if (m_types[c] == FieldType::Blob) {
        const QByteArray& bytes = column.bytes;
        // The added one keeps an empty value (1) apart from null (0).
        p = putVarint(p, std::uint64_t(bytes.size()) + 1);
        std::memcpy(p, bytes.constData(), std::size_t(bytes.size()));
        p += bytes.size();
        column.bytes.clear();
        return p;
    }
    const QString& text = *column.text;
    const auto* units = reinterpret_cast<const char16_t*>(text.constData());
    p = putVarint(p, utf8Length(units, text.size()) + 1);
    p = putUtf8(p, units, text.size());
    // The pointer may lead into the caller's values, which need not outlive this call.
    column.text = nullptr;
    column.converted.clear();
    return p;
}

char* RecordStore::putFixed(char* p, FieldType t, const QVariant& v)
{
    switch (t) {
    case FieldType::Boolean:
        *p++ = v.toBool() ? 1 : 0;
        return p;
    case FieldType::Float: {
        const double d = v.toDouble();
        std::uint64_t bits;
        std::memcpy(&bits, &d, 8);
        return put64(p, bits);
    }
    case FieldType::Date:
        return put64(p, std::uint64_t(v.toDate().toJulianDay()));
    case FieldType::Time:
        return put64(p, std::uint64_t(v.toTime().msecsSinceStartOfDay()));
    case FieldType::DateTime: {
        // A day has at most 86,399,999 milliseconds, below 2^27 = 134,217,728, so the time fits
        // under the day number without touching it.
        const QDateTime dt = v.toDateTime();
        // date and time kept apart, so no time zone enters the stored value
        return put64(p, (std::uint64_t(dt.date().toJulianDay()) << 27) | std::uint64_t(dt.time().msecsSinceStartOfDay()));
    }
    default: // Integer, LargeInt
        return put64(p, std::uint64_t(v.toLongLong()));
    }
}

void RecordStore::appendRow(const QVariant* values)
{
    m_rows.push_back(encode(values));
}

void RecordStore::setRow(int row, const QVariant* values)
{
    // The row's old bytes stay in their block until clear, so repeated rewrites make the store
    // grow.
    m_rows.at(std::size_t(row)) = encode(values);
}

const char* RecordStore::skip(FieldType t, const char* p)
{
    if (isBytesType(t)) {
        const std::uint64_t n = getVarint(p);
        // n is the length plus one, so n - 1 bytes follow; a null has none.
        return n ? p + (n - 1) : p;
    }
    if (*p++ == 0)
        return p;
    return p + (t == FieldType::Boolean ? 1 : 8);
}

// A null comes back as a null QVariant of the column's type, not as an invalid one, so callers can
// still see the type.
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
        // Undoes the packing in putFixed: the low 27 bits are the milliseconds, the rest is the
        // day.
        return QDateTime(QDate::fromJulianDay(qint64(v >> 27)), QTime::fromMSecsSinceStartOfDay(int(v & ((1u << 27) - 1))));
    }
    case FieldType::Integer:
        // Stored as 64 bits like LargeInt; only the type returned is narrower.
        return present ? QVariant(int(qint64(get64(p)))) : QVariant(QMetaType::fromType<int>());
    default:
        return present ? QVariant(qlonglong(get64(p))) : QVariant(QMetaType::fromType<qlonglong>());
    }
}

// The cost grows with col, since each earlier column is stepped over; readRow suits reading a
// whole row better.
QVariant RecordStore::value(int row, int col) const
{
    const char* p = m_rows.at(std::size_t(row));
    for (int c = 0; c < col; ++c)
        p = skip(m_types[std::size_t(c)], p);
    return decode(m_types.at(std::size_t(col)), p);
}

bool RecordStore::isNull(int row, int col) const
{
    const char* p = m_rows.at(std::size_t(row));
    for (int c = 0; c < col; ++c)
        p = skip(m_types[std::size_t(c)], p);
    // Both layouts begin a null with a zero byte and nothing else does: even a stored length of
    // 128 starts with 80, because the continuation bit is set.
    return *p == 0;
}

void RecordStore::readRow(int row, std::vector<QVariant>& out) const
{
    out.resize(m_types.size());
    const char* p = m_rows.at(std::size_t(row));
    for (std::size_t c = 0; c < m_types.size(); ++c) {
        // decode takes p by value, so skip has to advance it to the next column.
        out[c] = decode(m_types[c], p);
        p = skip(m_types[c], p);
    }
}

std::size_t RecordStore::bytesUsed() const
{
    // Counts whole blocks, including unused room and replaced rows, but not the bookkeeping
    // vectors or the m_text buffers.
    std::size_t n = m_rows.capacity() * sizeof(const char*);
    for (std::size_t s : m_blockSizes)
        n += s;
    return n;
}

} // namespace toolkit
