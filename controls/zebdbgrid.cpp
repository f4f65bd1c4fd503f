#include "controls/zebdbgrid.h"

#include "toolkit/widgets/GridColumn.h"

#include <QPainter>

using toolkit::toQColor;

Tzebdbgrid::Tzebdbgrid(QWidget* parent) : toolkit::DBGrid(parent) {}

void Tzebdbgrid::setZebra(bool on)
{
    m_zebra = on;
    viewport()->update();
}

void Tzebdbgrid::setZebraColor(toolkit::TColor color)
{
    m_zebraColor = color;
    viewport()->update();
}

void Tzebdbgrid::setZebraFontColor(toolkit::TColor color)
{
    m_zebraFontColor = color;
    viewport()->update();
}

void Tzebdbgrid::drawCell(QPainter& painter, int gridCol, int gridRow, const QRect& cellRect, DrawState state)
{
    // The indicator column and the title row look exactly like the base grid's.
    if ((state & Fixed) && gridCol - indicatorOffset() < 0) {
        DBGrid::drawCell(painter, gridCol, gridRow, cellRect, state);
        return;
    }
    if ((options() & Titles) && gridRow == 0) {
        DBGrid::drawCell(painter, gridCol, gridRow, cellRect, state);
        return;
    }
    const int dataRow = (options() & Titles) ? gridRow - 1 : gridRow;
    const int dataCol = gridCol - indicatorOffset();
    const bool edged = (state & Fixed) && (options() & ColLines) && (options() & RowLines);
    QRect rect = cellRect;
    if (edged)
        rect.adjust(1, 1, -1, -1);

    toolkit::GridColumn* col = column(dataCol);
    QColor brush = toQColor(col ? col->color() : color());
    QColor pen = toQColor(col ? col->fontColor() : fontColor());
    painter.setFont(col ? col->font() : font());
    if (m_zebra && (dataRow % 2) != 0) {
        brush = toQColor(m_zebraColor);
        pen = toQColor(m_zebraFontColor);
    }

    if (!hasActiveDataLink() || !col) {
        painter.fillRect(rect, brush);
    } else {
        // Cells read their field at the painted row; the record before is back afterwards,
        // however painting ends.
        struct RecordScope {
            Tzebdbgrid* grid;
            int saved;
            ~RecordScope() { grid->setActiveRecord(saved); }
        } scope{this, activeRecord()};
        setActiveRecord(recordOfDataRow(dataRow));

        // With stripes on, a selected cell keeps its row's colours.
        if (isHighlighted(state) && !m_zebra) {
            brush = toQColor(toolkit::colors::Highlight);
            pen = toQColor(toolkit::colors::HighlightText);
        }
        painter.setBrush(brush);
        painter.setPen(pen);
        if (defaultDrawing())
            defaultDrawColumnCell(painter, rect, dataCol, col, state);
        raiseDrawEvents(painter, rect, dataCol, col, state);
        setActiveRecord(scope.saved);
        if (wantsFocusRect(state))
            drawFocusRect(painter, rect);
    }

    if (edged) {
        rect.adjust(-1, -1, 1, 1);
        drawRaisedEdge(painter, rect);
    }
}

void Tzebdbgrid::scrollContentsBy(int dx, int dy)
{
    DBGrid::scrollContentsBy(dx, dy);
    // Scrolling moves the painted rows with their records; the stripes must stay in place.
    if (m_zebra)
        viewport()->update();
}
