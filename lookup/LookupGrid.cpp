/*
 * Paints a grid over a picture that stays still while the rows scroll. The picture is stretched to
 * the whole widget, washed with the grid's colour and cached as one pixmap; the background and the
 * indicator cells copy their part of it, and data cells lay translucent colours on top. Setting an
 * image or resizing drops the cache, and the next paint rebuilds it.
 */
#include "lookup/LookupGrid.h"

#include "toolkit/widgets/GridColumn.h"

#include <QHeaderView>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

using toolkit::toQColor;

namespace {
// How much of each colour covers the picture (0-255): enough to read, little enough to see it.
constexpr int WashAlpha = 120;
constexpr int AlternateAlpha = 150;
constexpr int FixedAlpha = 170;
constexpr int HighlightAlpha = 205;

QColor translucent(toolkit::TColor color, int alpha)
{
    QColor c = toQColor(color);
    c.setAlpha(alpha);
    return c;
}
} // namespace

LookupGrid::LookupGrid(QWidget* parent) : toolkit::DBGrid(parent) {}

void LookupGrid::setBackgroundImage(const QImage& image)
{
    m_image = image;
    // A null pixmap measures 0x0, so the size test in backdrop() fails at the next paint of a
    // non-empty grid and the new image is drawn in.
    m_backdrop = QPixmap();
    viewport()->update();
    verticalHeader()->viewport()->update();
}

void LookupGrid::setAlternateColor(toolkit::TColor color)
{
    m_alternateColor = color;
    viewport()->update();
}

const QPixmap& LookupGrid::backdrop()
{
    if (m_backdrop.size() != size()) {
        m_backdrop = QPixmap(size());
        m_backdrop.fill(toQColor(color()));
        // Without an image the plain fill remains; an empty size gives a null pixmap, on which no
        // painter can start.
        if (!m_image.isNull() && !size().isEmpty()) {
            QPainter p(&m_backdrop);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(m_backdrop.rect(), m_image);
            p.fillRect(m_backdrop.rect(), translucent(color(), WashAlpha));
        }
    }
    return m_backdrop;
}

void LookupGrid::drawBackdrop(QPainter& painter, const QRect& rect, const QWidget* device)
{
    // The pixmap covers the whole grid, so a child's coordinates are shifted into it: with the
    // viewport at (20, 24), its corner takes the pixel at (20, 24), and neighbouring parts join
    // without a seam.
    const QPoint offset = device ? device->mapTo(this, QPoint(0, 0)) : QPoint(0, 0);
    painter.drawPixmap(rect, backdrop(), rect.translated(offset));
}

void LookupGrid::paintBackground(QPainter& painter, const QRect& rect)
{
    drawBackdrop(painter, rect, viewport());
}

void LookupGrid::drawCell(QPainter& painter, int gridCol, int gridRow, const QRect& rect, DrawState state)
{
    if ((options() & Titles) && gridRow == 0) {
        DBGrid::drawCell(painter, gridCol, gridRow, rect, state);
        return;
    }
    const int dataCol = gridCol - indicatorOffset();
    if (dataCol < 0) {
        drawBackdrop(painter, rect, paintingWidget());
        painter.fillRect(rect, translucent(fixedColor(), FixedAlpha));
        drawIndicatorMark(painter, rect);
        return;
    }
    toolkit::GridColumn* col = column(dataCol);
    if (!col || !hasActiveDataLink())
        return; // the picture is already under the data area
    // Later choices win: highlight over the stripe of odd records, stripe over the column's own
    // colour. With none of them the picture shows through.
    QColor brush = Qt::transparent;
    QColor pen = toQColor(col->fontColor());
    if (col->color() != color())
        brush = translucent(col->color(), AlternateAlpha);
    if (activeRecord() % 2 == 1)
        brush = translucent(m_alternateColor, AlternateAlpha);
    if (isHighlighted(state)) {
        brush = translucent(toolkit::colors::Highlight, HighlightAlpha);
        pen = toQColor(toolkit::colors::HighlightText);
    }
    painter.setFont(col->font());
    painter.setBrush(brush);
    painter.setPen(pen);
    if (defaultDrawing())
        defaultDrawColumnCell(painter, rect, dataCol, col, state);
    raiseDrawEvents(painter, rect, dataCol, col, state);
    if (wantsFocusRect(state))
        drawFocusRect(painter, rect);
}

void LookupGrid::scrollContentsBy(int dx, int dy)
{
    DBGrid::scrollContentsBy(dx, dy);
    // The picture stays put while the rows move over it.
    viewport()->update();
    verticalHeader()->viewport()->update();
}

void LookupGrid::resizeEvent(QResizeEvent* event)
{
    DBGrid::resizeEvent(event);
    m_backdrop = QPixmap();
}
