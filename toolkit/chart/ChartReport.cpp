/*
 * Lays out a printed page from top to bottom: heading lines, the chart, then a table centred below
 * it. print() opens the device and scales the painter so that paint() can work in units of 1/96
 * inch whatever the resolution. The table is measured before the chart is drawn, because the
 * chart's height depends on the room the table leaves. One running y position carries the layout
 * from each part to the next.
 */
#include "toolkit/chart/ChartReport.h"

#include "toolkit/chart/Chart.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

namespace toolkit {

namespace {

// Sizes and distances are in page units, 96 to the inch once print() has scaled the painter.
constexpr int TitlePixels = 18;
constexpr int HeadingPixels = 13;
constexpr int TablePixels = 12;
constexpr qreal Gap = 14;
constexpr qreal CellPadX = 10;
constexpr qreal CellPadY = 3;
constexpr qreal MinColumnWidth = 60;
constexpr qreal MinChartHeight = 120;
// The designed chart's proportions, for a chart that has no size yet.
constexpr qreal DesignAspect = 364.0 / 590.0;

QFont sized(const QFont& base, int pixels, bool bold)
{
    QFont f = base;
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

const QColor& ink()
{
    static const QColor c(0x20, 0x24, 0x2a);
    return c;
}

} // namespace

bool ChartReport::print(QPagedPaintDevice* device, const Chart& chart) const
{
    if (!device)
        return false;
    QPainter p;
    if (!p.begin(device))
        return false;
    // Fonts in pixels are the device's pixels: the page is laid out at 96 a inch and scaled.
    const qreal sx = device->logicalDpiX() / 96.0;
    const qreal sy = device->logicalDpiY() / 96.0;
    p.scale(sx, sy);
    paint(p, QSizeF(device->width() / sx, device->height() / sy), chart);
    // The page is complete only when the painter has ended, so a failure at this point is reported
    // too.
    return p.end();
}

void ChartReport::paint(QPainter& p, const QSizeF& page, const Chart& chart) const
{
    p.save();
    p.setPen(ink());
    qreal y = 0;
    for (qsizetype i = 0; i < heading.size(); ++i) {
        // The first line is the title, larger and bold, with a wider space below it; the others
        // are plain.
        const QFont f = sized(chart.font(), i == 0 ? TitlePixels : HeadingPixels, i == 0);
        p.setFont(f);
        const qreal h = QFontMetricsF(f, p.device()).height();
        p.drawText(QRectF(0, y, page.width(), h), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, heading.at(i));
        y += h + (i == 0 ? 6 : 2);
    }
    if (!heading.isEmpty())
        y += Gap;

    // The table's measures first: the chart takes what it leaves.
    const QFont cellFont = sized(chart.font(), TablePixels, false);
    const QFont titleFont = sized(chart.font(), TablePixels, true);
    const QFontMetricsF cellMetrics(cellFont, p.device());
    const QFontMetricsF titleMetrics(titleFont, p.device());
    // Rows may differ in length: the longest one or the titles set the number of columns, and
    // missing cells are left blank.
    qsizetype columns = columnTitles.size();
    for (const QStringList& r : rows)
        columns = std::max(columns, r.size());
    QList<qreal> widths(columns, MinColumnWidth);
    for (qsizetype c = 0; c < columns; ++c) {
        qreal w = c < columnTitles.size() ? titleMetrics.horizontalAdvance(columnTitles.at(c)) : 0;
        for (const QStringList& r : rows)
            if (c < r.size())
                w = std::max(w, cellMetrics.horizontalAdvance(r.at(c)));
        // A widest text of 83.2 gives 84 + 20 = 104 units; one of 30 would give 50 and is raised
        // to 60.
        widths[c] = std::max(MinColumnWidth, std::ceil(w) + 2 * CellPadX);
    }
    qreal tableWidth = 0;
    for (qreal w : std::as_const(widths))
        tableWidth += w;
    // Columns shrink in proportion to fit the page: 900 units on a page of 720 give a factor of
    // 0.8, so a column of 100 becomes 80. Texts that no longer fit are elided when drawn.
    if (tableWidth > page.width() && tableWidth > 0) {
        const qreal k = page.width() / tableWidth;
        for (qreal& w : widths)
            w *= k;
        tableWidth = page.width();
    }
    const qreal rowHeight = std::ceil(cellMetrics.height()) + 2 * CellPadY;
    // The title row counts as a line only if there are titles; without columns there is no table,
    // however many rows there are.
    const qsizetype lines = columns > 0 ? rows.size() + (columnTitles.isEmpty() ? 0 : 1) : 0;
    const qreal tableHeight = qreal(lines) * rowHeight;

    // The chart across the page at its own proportions, lower when the table needs the room.
    const QSize own = chart.size();
    const qreal aspect = own.width() > 0 && own.height() > 0 ? qreal(own.height()) / own.width() : DesignAspect;
    const qreal room = page.height() - y - (lines > 0 ? Gap + tableHeight : 0);
    // On a page of 720 by 1000 a chart of 590 by 364 would be 444 high, under the limit of 500. If
    // the table leaves only 300, it becomes 300. The minimum is applied last and so overrides the
    // other limits.
    const qreal chartHeight = std::max(std::min({page.width() * aspect, page.height() * 0.5, room}), MinChartHeight);
    // Confines the shift to the chart, since the table below is placed in page coordinates.
    p.save();
    p.translate(0, y);
    chart.draw(p, QSize(int(page.width()), int(chartHeight)));
    p.restore();
    y += chartHeight + Gap;
    if (lines == 0) {
        // Matches the save() at the start, so the caller's painter state comes back on this early
        // return as well.
        p.restore();
        return;
    }

    // The table, centred: a shaded title row, lines between rows and columns.
    const qreal left = (page.width() - tableWidth) / 2;
    const QRectF table(left, y, tableWidth, tableHeight);
    // The shading goes down before the texts, which would otherwise be covered.
    if (!columnTitles.isEmpty())
        p.fillRect(QRectF(left, y, tableWidth, rowHeight), QColor(0xe8, 0xec, 0xf1));
    const auto drawRow = [&](const QStringList& cells, qreal top, bool titles) {
        p.setFont(titles ? titleFont : cellFont);
        p.setPen(ink());
        const QFontMetricsF& fm = titles ? titleMetrics : cellMetrics;
        qreal x = left;
        for (qsizetype c = 0; c < columns; ++c) {
            const QRectF cell(x + CellPadX, top, widths.at(c) - 2 * CellPadX, rowHeight);
            const Qt::Alignment align = titles ? Qt::AlignHCenter : figureColumns.contains(int(c)) ? Qt::AlignRight : Qt::AlignLeft;
            // Elided with the metrics of the font in use, as bold titles run wider than plain
            // cells.
            const QString text = c < cells.size() ? fm.elidedText(cells.at(c), Qt::ElideRight, cell.width()) : QString();
            p.drawText(cell, int(align | Qt::AlignVCenter | Qt::TextSingleLine), text);
            x += widths.at(c);
        }
    };
    qreal top = y;
    if (!columnTitles.isEmpty()) {
        drawRow(columnTitles, top, true);
        top += rowHeight;
    }
    for (const QStringList& r : rows) {
        drawRow(r, top, false);
        top += rowHeight;
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xc4, 0xcb, 0xd4), 0.75));
    // Starts at 1 and stops before the last edge: 4 lines need 3 separators, and the frame
    // supplies the outer edges.
    for (qsizetype k = 1; k < lines; ++k)
        p.drawLine(QPointF(left, y + qreal(k) * rowHeight), QPointF(left + tableWidth, y + qreal(k) * rowHeight));
    qreal x = left;
    for (qsizetype c = 0; c + 1 < columns; ++c) {
        x += widths.at(c);
        p.drawLine(QPointF(x, y), QPointF(x, y + tableHeight));
    }
    p.setPen(QPen(QColor(0x6a, 0x73, 0x7e), 1));
    // Drawn last, so that the darker frame covers the ends of the lighter lines.
    p.drawRect(table);
    p.restore();
}

} // namespace toolkit
