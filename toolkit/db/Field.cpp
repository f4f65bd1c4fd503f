/*
 * Reads and writes one column of a data set's record, converting between the stored variant and
 * text or numbers by the field's type. The field keeps no value itself: reads fetch it through
 * value(), and writes go through convert() before the data set stores them. Null reads as empty
 * text or 0, so isNull() is what tells it from a real zero.
 */
#include "toolkit/db/Field.h"

#include "toolkit/db/Error.h"
#include "toolkit/db/DataSet.h"
#include "toolkit/db/Format.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <limits>

namespace toolkit {

namespace {
QString tr(const char* s)
{
    return QCoreApplication::translate("toolkit::Field", s);
}

// Exact decimal text from what the driver gave: digits as text, or a number.
QString exactText(const QVariant& v)
{
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray)
        return v.toString().trimmed();
    // 17 significant digits are enough to give back the same double when the text is read again.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return QString::number(v.toDouble(), 'g', 17);
    return v.toString();
}
} // namespace

Field::Field(DataSet* dataSet, const FieldDef& def, bool persistent)
    : m_dataSet(dataSet), m_def(def), m_persistent(persistent)
{
}

void Field::setDisplayLabel(const QString& label)
{
    m_def.displayLabel = label;
    // A field can have no data set here, while value() and setValue() use theirs without a test
    // and so need one.
    if (m_dataSet)
        m_dataSet->fieldLabelChanged(this);
}

Qt::Alignment Field::alignment() const
{
    return (isNumeric(m_def.type) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

QVariant Field::value() const
{
    return m_dataSet->currentValue(m_index);
}

bool Field::isNull() const
{
    const QVariant v = value();
    return !v.isValid() || v.isNull();
}

// Text for the user, with dates and times in the default locale's format. displayTextOf() builds
// on it for display, while plainTextOf() keeps to plain digits.
QString Field::textOf(const QVariant& v) const
{
    if (!v.isValid() || v.isNull())
        return QString();
    switch (m_def.type) {
    case FieldType::Float:
        return floatToStr(v.toDouble());
    case FieldType::Bcd:
        return decimalToDisplay(exactText(v));
    case FieldType::Integer:
    case FieldType::LargeInt:
        return QString::number(v.toLongLong());
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Date:
        return QLocale().toString(v.toDate(), QLocale::ShortFormat);
    case FieldType::Time:
        return QLocale().toString(v.toTime(), QLocale::LongFormat);
    case FieldType::DateTime:
        return QLocale().toString(v.toDateTime(), QLocale::ShortFormat);
    case FieldType::Blob:
        // Latin-1 maps each byte to one character, so no byte is dropped or merged whatever the
        // blob holds.
        return QString::fromLatin1(v.toByteArray());
    default:
        return v.toString();
    }
}

QString Field::displayTextOf(const QVariant& v) const
{
    if (m_def.type == FieldType::Blob)
        return (!v.isValid() || v.isNull()) ? QString() : QStringLiteral("(BLOB)");
    // simplified() turns line breaks and runs of spaces into single spaces, so a memo of several
    // lines shows as one.
    if (m_def.type == FieldType::Memo)
        return (!v.isValid() || v.isNull()) ? QString() : textOf(v).simplified();
    return textOf(v);
}

// Gives text for numeric types; null and the other types give an empty string, so an empty result
// does not by itself mean null.
QString Field::plainTextOf(const QVariant& v) const
{
    if (!v.isValid() || v.isNull())
        return QString();
    switch (m_def.type) {
    case FieldType::Float:
        return floatToPlainStr(v.toDouble());
    case FieldType::Integer:
    case FieldType::LargeInt:
        return QString::number(v.toLongLong());
    case FieldType::Bcd: {
        if (v.typeId() != QMetaType::QString && v.typeId() != QMetaType::QByteArray)
            return floatToPlainStr(v.toDouble());
        QString t = v.toString().trimmed();
        // Zeros are cut only after a decimal point: "12.500" becomes "12.5" and "3.00" becomes
        // "3." and then "3", while "100" has no point and keeps its zeros.
        if (t.contains(QLatin1Char('.'))) {
            while (t.endsWith(QLatin1Char('0')))
                t.chop(1);
            if (t.endsWith(QLatin1Char('.')))
                t.chop(1);
        }
        // "-0.00" has been cut down to "-0" by now, and a zero should not show a sign.
        if (t == QLatin1String("-0"))
            t = QStringLiteral("0");
        return t;
    }
    default:
        return QString();
    }
}

QString Field::asString() const
{
    return textOf(value());
}

QString Field::displayText() const
{
    return displayTextOf(value());
}

double Field::asFloat() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return 0;
    switch (m_def.type) {
    case FieldType::Float:
    case FieldType::Integer:
    case FieldType::LargeInt:
        return v.toDouble();
    case FieldType::Bcd: {
        bool ok = false;
        // The stored digits are read in the C locale, with a point as the decimal mark, so "12.50"
        // gives 12.5 whatever locale the user has. If the text does not parse, the variant's own
        // conversion is used.
        const double d = QLocale::c().toDouble(exactText(v), &ok);
        return ok ? d : v.toDouble();
    }
    // Other types go through their text, as asString() gives it, and text that is not a number
    // throws instead of reading as 0.
    default: {
        bool ok = false;
        const QString s = asString();
        const double d = strToFloat(s, &ok);
        if (!ok)
            throw Error(tr("'%1' is not a valid floating point value").arg(s));
        return d;
    }
    }
}

qint64 Field::asLargeInt() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return 0;
    // Fractions round to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5
    // gives -3.
    if (m_def.type == FieldType::Float || m_def.type == FieldType::Bcd)
        return std::llround(asFloat());
    // The remaining types must convert as whole numbers: a string "12" gives 12, while "12.5"
    // throws.
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (!ok)
        throw Error(tr("'%1' is not a valid integer value").arg(v.toString()));
    return n;
}

int Field::asInteger() const
{
    const qint64 n = asLargeInt();
    // The range is checked before narrowing, so 2147483648 throws instead of wrapping to a
    // negative number.
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        throw Error(tr("'%1' is not a valid integer value").arg(n));
    return int(n);
}

// Brings a value to the form the field type stores, throwing Error for text that is not a number
// in float and integer fields. An invalid or null variant becomes an empty one, which is how
// clear() sets null.
QVariant Field::convert(const QVariant& v) const
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    switch (m_def.type) {
    case FieldType::Float: {
        if (v.typeId() == QMetaType::QString) {
            bool ok = false;
            const double d = strToFloat(v.toString(), &ok);
            if (!ok)
                throw Error(tr("'%1' is not a valid floating point value").arg(v.toString()));
            return d;
        }
        return v.toDouble();
    }
    case FieldType::Integer:
    case FieldType::LargeInt: {
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        if (!ok)
            throw Error(tr("'%1' is not a valid integer value").arg(v.toString()));
        if (m_def.type == FieldType::Integer)
            return int(n);
        return qlonglong(n);
    }
    case FieldType::Bcd:
        // Exact digits stay as given; a number from code is kept as the figure it reads as.
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
            return floatToPlainStr(v.toDouble());
        // Whole numbers are stored as digits too, so 42 becomes "42" and plainTextOf() can treat
        // it as exact text.
        if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::UInt
            || v.typeId() == QMetaType::ULongLong)
            return QString::number(v.toLongLong());
        return v;
    case FieldType::String: {
        QString s = v.toString();
        // Longer text is cut without an error: with size 3, "abcd" is stored as "abc". A size of 0
        // or less sets no limit.
        if (m_def.size > 0 && s.size() > m_def.size)
            s.truncate(m_def.size);
        return s;
    }
    default:
        return v;
    }
}

void Field::setValue(const QVariant& v)
{
    // convert() runs first, so when it throws, the data set has not been touched. The typed
    // setters and clear() all come through here.
    m_dataSet->setCurrentValue(m_index, convert(v));
}

void Field::setAsString(const QString& s)
{
    setValue(s);
}

void Field::setAsFloat(double v)
{
    setValue(v);
}

void Field::setAsInteger(qint64 v)
{
    setValue(v);
}

void Field::clear()
{
    setValue(QVariant());
}

} // namespace toolkit
