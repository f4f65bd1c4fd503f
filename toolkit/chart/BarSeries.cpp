/*
 * Holds the points and settings of one bar series and turns values into text. Each change that
 * alters the drawing emits changed(), which a chart uses to lay itself out again, while the
 * setters for the x and y value properties only store. Mark text comes from the point itself or
 * from formatValue(), which falls back to defaultFormat() when there is no formatter or it throws.
 */
#include "toolkit/chart/BarSeries.h"

#include <QLocale>

#include <limits>
#include <utility>

namespace toolkit {

BarSeries::BarSeries(QObject* parent)
    : QObject(parent)
{
}

BarSeries::~BarSeries() = default;

void BarSeries::clear()
{
    // An empty series stays silent, which spares its listeners a needless new layout.
    if (m_points.isEmpty())
        return;
    m_points.clear();
    Q_EMIT changed();
}

int BarSeries::add(double value, const QString& label, TColor color, const QString& markText)
{
    m_points.append(Point{value, label, color, markText});
    Q_EMIT changed();
    return int(m_points.size()) - 1;
}

int BarSeries::add(double value, const QString& label)
{
    // No colour is stored, so the point follows later calls of setSeriesColor(); a point added
    // with a colour keeps its own.
    m_points.append(Point{value, label, std::nullopt, QString()});
    Q_EMIT changed();
    return int(m_points.size()) - 1;
}

int BarSeries::count() const
{
    return int(m_points.size());
}

double BarSeries::value(int i) const
{
    return valid(i) ? m_points.at(i).value : std::numeric_limits<double>::quiet_NaN();
}

QString BarSeries::label(int i) const
{
    return valid(i) ? m_points.at(i).label : QString();
}

TColor BarSeries::color(int i) const
{
    if (!valid(i))
        return m_seriesColor;
    return m_points.at(i).color.value_or(m_seriesColor);
}

QString BarSeries::markText(int i) const
{
    if (!valid(i))
        return QString();
    const Point& p = m_points.at(i);
    return p.markText.isEmpty() ? formatValue(p.value) : p.markText;
}

QString BarSeries::toolTip(int i) const
{
    if (!valid(i))
        return QString();
    return label(i) % QLatin1Char(' ') % markText(i);
}

void BarSeries::setMarksVisible(bool visible)
{
    if (m_marksVisible == visible)
        return;
    m_marksVisible = visible;
    Q_EMIT changed();
}

void BarSeries::setMarksArrowLength(int length)
{
    // Clamped before the comparison, so that setting 1500 twice stores 1000 and signals once.
    length = qBound(0, length, 1000);
    if (m_arrowLength == length)
        return;
    m_arrowLength = length;
    Q_EMIT changed();
}

void BarSeries::setSeriesColor(TColor color)
{
    if (m_seriesColor == color)
        return;
    m_seriesColor = color;
    Q_EMIT changed();
}

void BarSeries::setXValuesOrderAscending(bool ascending)
{
    m_xAscending = ascending;
}

void BarSeries::setXValuesDateTime(bool dateTime)
{
    m_xDateTime = dateTime;
}

void BarSeries::setYValuesName(const QString& name)
{
    m_yName = name;
}

void BarSeries::setYValuesOrdered(bool ordered)
{
    m_yOrdered = ordered;
}

void BarSeries::setMarkFormatter(MarkFormatter formatter)
{
    // Two std::function objects cannot be compared, so every call signals, even one that sets the
    // same formatter again.
    m_formatter = std::move(formatter);
    Q_EMIT changed();
}

QString BarSeries::formatValue(double v) const
{
    if (m_formatter) {
        // The chart calls this while painting: a throwing formatter must not take the host down.
        try {
            return m_formatter(v);
        } catch (...) {
        }
    }
    return defaultFormat(v);
}

QString BarSeries::defaultFormat(double v)
{
    QLocale locale;
    // Added to the locale's other options, so 1234567.5 reads 1234567.5 or 1234567,5 by locale but
    // without separators between the thousands. Fifteen digits hide binary rounding: 0.1 + 0.2
    // reads 0.3.
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(v, 'g', 15);
}

} // namespace toolkit
