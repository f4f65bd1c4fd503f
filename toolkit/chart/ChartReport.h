#pragma once

#include <QList>
#include <QSizeF>
#include <QStringList>

class QPagedPaintDevice;
class QPainter;

namespace toolkit {

class Chart;

// One printed page: the heading (its first line as the title), the chart across the page, and under
// it a table of the figures (column titles, then the rows as shown). Whatever the page, it is one
// page: the chart gives up height before the table runs off.
class ChartReport {
public:
    QStringList heading;
    QStringList columnTitles;
    QList<QStringList> rows;
    // Columns that hold figures: aligned right.
    QList<int> figureColumns;

    // Paints the page on a printer or a PDF writer; false when the device cannot be painted on.
    bool print(QPagedPaintDevice* device, const Chart& chart) const;
    // The same with painter, whose units are pixels at 96 a inch, on a page of that many.
    void paint(QPainter& painter, const QSizeF& page, const Chart& chart) const;
};

} // namespace toolkit
