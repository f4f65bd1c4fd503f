/*
 * Converts between doubles and text, and exact decimal text to display text, with one shared
 * locale so that both directions agree on the decimal point and signs. Reading reports failure
 * through a flag and yields 0; the fallback variant turns that flag into a default. Exact decimals
 * are handled as characters and do not pass through a double, so no digit is rounded.
 */
#include "toolkit/data/Format.h"

#include <QLocale>
#include <cmath>

namespace toolkit {

namespace {
QLocale userLocale()
{
    QLocale l; // the default locale: the user's unless the host set another
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l;
}
} // namespace

QString floatToStr(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0)
        value = 0; // no "-0"
    return userLocale().toString(value, 'g', 15);
}

double strToFloat(const QString& text, bool* ok)
{
    const QString t = text.trimmed();
    bool good = false;
    double v = 0;
    if (!t.isEmpty()) {
        v = userLocale().toDouble(t, &good);
        // Infinity and NaN count as unreadable: the caller gets 0 and false instead.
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
        // For "12.500" the scan stops after the 5; for "7.00" it reaches the dot, which then goes
        // too, giving "7". The zeros of "100" stay, as there is no dot.
        qsizetype end = t.size();
        while (end > dot + 1 && t.at(end - 1) == QLatin1Char('0'))
            --end;
        if (end == dot + 1)
            end = dot;
        t.truncate(end);
    }
    if (t == QLatin1String("-0"))
        t = QStringLiteral("0");
    const QLocale l = userLocale();
    QString out;
    out.reserve(t.size());
    for (QChar c : t) {
        if (c == QLatin1Char('.'))
            out += l.decimalPoint();
        else if (c == QLatin1Char('-'))
            out += l.negativeSign();
        else
            out += c;
    }
    return out;
}

} // namespace toolkit
