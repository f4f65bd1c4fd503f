#include "toolkit/db/Format.h"

#include <QByteArray>
#include <QList>
#include <QLocale>

#include <cmath>

namespace toolkit {

namespace {

// Significant digits of the general format.
constexpr int Precision = 15;

QLocale userLocale()
{
    QLocale l; // the default locale: the user's unless the host set another
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l;
}

// Marks that only steer the direction of the text around them (the signs of Hebrew, Arabic and
// Persian locales carry one); they are no part of the number.
bool isDirectionMark(uint c)
{
    return c == 0x200E || c == 0x200F || c == 0x061C || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

QList<uint> codePoints(const QString& s)
{
    QList<uint> out;
    for (uint c : s.toUcs4())
        if (!isDirectionMark(c))
            out.append(c);
    return out;
}

uint zeroDigitOf(const QLocale& l)
{
    const QList<uint> z = l.zeroDigit().toUcs4();
    return z.isEmpty() ? uint('0') : z.first();
}

// Plain number text ("-1234.5", "1E-7") in the locale's digits, decimal point and minus sign.
QString localized(QStringView plain, const QLocale& l)
{
    const uint zero = zeroDigitOf(l);
    QString out;
    out.reserve(plain.size() + 4);
    for (QChar c : plain) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            const char32_t d = char32_t(zero + uint(c.unicode() - '0'));
            out += QString::fromUcs4(&d, 1);
        } else if (c == QLatin1Char('.')) {
            out += l.decimalPoint();
        } else if (c == QLatin1Char('-')) {
            out += l.negativeSign();
        } else {
            out += c;
        }
    }
    return out;
}

// Reads the general format as floatToStr writes it: a sign (the locale's, with or without its
// direction marks, or '-', U+2212, '+'), digits (the locale's or ASCII, one kind), the locale's
// decimal point, and an exponent after 'E', 'e' or the locale's own exponent symbol. No grouping.
bool readGeneral(const QString& text, const QLocale& l, double* out)
{
    const QList<uint> s = codePoints(text);
    const QList<uint> minus = codePoints(l.negativeSign());
    const QList<uint> plus = codePoints(l.positiveSign());
    const QList<uint> point = codePoints(l.decimalPoint());
    const QList<uint> exponent = codePoints(l.exponential());
    const uint zero = zeroDigitOf(l);
    qsizetype i = 0;
    QByteArray plain;
    const auto at = [&](const QList<uint>& token) {
        if (token.isEmpty() || i + token.size() > s.size())
            return false;
        for (qsizetype k = 0; k < token.size(); ++k)
            if (s[i + k] != token[k])
                return false;
        i += token.size();
        return true;
    };
    const auto sign = [&] {
        if (at(minus)) {
            plain += '-';
        } else if (i < s.size() && (s[i] == '-' || s[i] == 0x2212)) {
            plain += '-';
            ++i;
        } else if (!at(plus) && i < s.size() && s[i] == '+') {
            ++i;
        }
    };
    int kind = 0; // 1: ASCII digits, 2: the locale's
    bool mixed = false;
    const auto digits = [&] {
        int n = 0;
        for (; i < s.size(); ++i) {
            int d = -1;
            int k = 0;
            if (s[i] >= '0' && s[i] <= '9') {
                d = int(s[i] - '0');
                k = 1;
            } else if (s[i] >= zero && s[i] <= zero + 9) {
                d = int(s[i] - zero);
                k = 2;
            }
            if (d < 0)
                break;
            if (kind && k != kind)
                mixed = true;
            kind = k;
            plain += char('0' + d);
            ++n;
        }
        return n;
    };
    sign();
    int mantissa = digits();
    if (at(point)) {
        plain += '.';
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || at(exponent))) {
        if (s[i] == 'E' || s[i] == 'e')
            ++i;
        plain += 'e';
        sign();
        if (digits() == 0)
            return false;
    }
    if (i != s.size() || mixed)
        return false;
    bool ok = false;
    *out = QLocale::c().toDouble(QString::fromLatin1(plain), &ok);
    return ok;
}

} // namespace

QString floatToPlainStr(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Rounded to the precision first: the rounded exponent decides between the two forms.
    const QByteArray e = QByteArray::number(std::fabs(value), 'e', Precision - 1); // "d.ddde+XX"
    const qsizetype ePos = e.indexOf('e');
    QByteArray digits = e.left(ePos);
    digits.remove(1, 1);
    const int exponent = e.mid(ePos + 1).toInt();
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);
    QByteArray plain;
    if (digits == "0") {
        plain = "0"; // no "-0"
    } else {
        if (value < 0)
            plain = "-";
        if (exponent >= Precision || exponent < -5) {
            plain += digits.left(1);
            if (digits.size() > 1)
                plain += '.' + digits.mid(1);
            plain += 'E' + QByteArray::number(exponent);
        } else if (exponent >= 0) {
            if (digits.size() <= exponent + 1)
                plain += digits + QByteArray(exponent + 1 - digits.size(), '0');
            else
                plain += digits.left(exponent + 1) + '.' + digits.mid(exponent + 1);
        } else {
            plain += "0." + QByteArray(-exponent - 1, '0') + digits;
        }
    }
    return QString::fromLatin1(plain);
}

QString floatToStr(double value)
{
    if (!std::isfinite(value))
        return floatToPlainStr(value);
    return localized(floatToPlainStr(value), userLocale());
}

double strToFloat(const QString& text, bool* ok)
{
    const QString t = text.trimmed();
    bool good = false;
    double v = 0;
    if (!t.isEmpty()) {
        const QLocale l = userLocale();
        good = readGeneral(t, l, &v);
        if (!good)
            v = l.toDouble(t, &good); // what the user types: grouping too
        if (good && !std::isfinite(v))
            good = false;
    }
    if (ok)
        *ok = good;
    return good ? v : 0.0;
}

double strToFloatDef(const QString& text, double fallback)
{
    bool ok = false;
    const double v = strToFloat(text, &ok);
    return ok ? v : fallback;
}

QString decimalToDisplay(const QString& exact)
{
    QString t = exact.trimmed();
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        qsizetype end = t.size();
        while (end > dot + 1 && t.at(end - 1) == QLatin1Char('0'))
            --end;
        if (end == dot + 1)
            end = dot;
        t.truncate(end);
    }
    if (t == QLatin1String("-0"))
        t = QStringLiteral("0");
    return localized(t, userLocale());
}

} // namespace toolkit
