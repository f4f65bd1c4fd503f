#pragma once

#include <QBrush>
#include <QColor>
#include <QGradient>
#include <QRectF>

class QPainter;
class QString;

namespace toolkit::skinpaint {

// A vertical fill over rect, top to bottom.
QBrush fill(const QGradientStops& stops, const QRectF& rect);

// A box with a one-pixel border, on whole pixels: the border runs along the rect's edge.
void box(QPainter& p, const QRect& rect, const QGradientStops& face, const QColor& border,
         int radius);
// A one-pixel ring inside rect (inset by inset pixels).
void ring(QPainter& p, const QRect& rect, int inset, const QColor& color, int radius);

// One line of text in the painter's font and pen, its ink centred vertically in rect and placed
// horizontally by align. Glyphs from fallback fonts (CJK) sit lower in the line box than Latin
// ones, so centring the box would put such text off-centre. With mnemonic, "&x" underlines x and
// "&&" is a plain '&'.
void text(QPainter& p, const QRect& rect, const QString& text, Qt::Alignment align, bool mnemonic);

} // namespace toolkit::skinpaint
