#pragma once

#include "toolkit/app/Color.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace toolkit {

// The points of one bar series, left to right in the order they were added.
// Values are kept as given, NaN and infinities included; the chart skips what it cannot draw.
class BarSeries : public QObject {
    Q_OBJECT

public:
    using MarkFormatter = std::function<QString(double)>;

    explicit BarSeries(QObject* parent = nullptr);
    ~BarSeries() override;

    void clear();
    // Returns the new point's index. The second form takes the series colour. markText, when not
    // empty, is the point's mark in place of its formatted value: the exact figure a double can
    // only come near.
    int add(double value, const QString& label, TColor color, const QString& markText = QString());
    int add(double value, const QString& label);

    int count() const;
    // Out-of-range indexes give NaN, an empty text and the series colour.
    double value(int i) const;
    QString label(int i) const;
    TColor color(int i) const;
    QString markText(int i) const;
    // label + " " + mark text
    QString toolTip(int i) const;

    bool marksVisible() const { return m_marksVisible; }
    void setMarksVisible(bool visible);
    int marksArrowLength() const { return m_arrowLength; }
    void setMarksArrowLength(int length);

    TColor seriesColor() const { return m_seriesColor; }
    void setSeriesColor(TColor color);

    // Kept for the forms that set them; the points are always drawn in the order added.
    bool xValuesOrderAscending() const { return m_xAscending; }
    void setXValuesOrderAscending(bool ascending);
    bool xValuesDateTime() const { return m_xDateTime; }
    void setXValuesDateTime(bool dateTime);
    QString yValuesName() const { return m_yName; }
    void setYValuesName(const QString& name);
    bool yValuesOrdered() const { return m_yOrdered; }
    void setYValuesOrdered(bool ordered);

    // How a value becomes its mark text; an empty function restores the default
    // (general format, 15 significant digits, the user's decimal separator, no grouping).
    void setMarkFormatter(MarkFormatter formatter);
    // The text for any value with this series' formatter; the chart's value axis uses it too.
    QString formatValue(double v) const;
    static QString defaultFormat(double v);

Q_SIGNALS:
    void changed();

private:
    struct Point {
        double value = 0;
        QString label;
        std::optional<TColor> color;
        QString markText;
    };

    bool valid(int i) const { return i >= 0 && i < m_points.size(); }

    QList<Point> m_points;
    MarkFormatter m_formatter;
    TColor m_seriesColor = colors::Red;
    int m_arrowLength = 20;
    bool m_marksVisible = true;
    bool m_xAscending = true;
    bool m_xDateTime = false;
    bool m_yOrdered = false;
    QString m_yName = QStringLiteral("Bar");
};

} // namespace toolkit
