/*
 * Paints the basic pieces of skinned controls: a gradient or flat fill, a bordered box, an inner
 * ring and a line of text. box() gets its brush from fill(), which callers can also use by
 * themselves. box() and ring() save and restore the painter, so their pen, brush and antialiasing
 * do not leak into later drawing.
 */
#include "toolkit/skin/SkinPaint.h"

#include <QGlyphRun>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

namespace toolkit::skinpaint {

QBrush fill(const QGradientStops& stops, const QRectF& rect)
{
    // No stops means an empty brush, with which fillRect() paints nothing.
    if (stops.isEmpty())
        return QBrush();
    // Stops that all share one colour need no gradient, so they become a solid brush.
    bool flat = true;
    for (const QGradientStop& s : stops)
        flat = flat && s.second == stops.first().second;
    if (flat)
        return QBrush(stops.first().second);
    // The gradient is fixed to rect's coordinates, so the brush suits only that rectangle.
    QLinearGradient g(rect.topLeft(), rect.bottomLeft());
    g.setStops(stops);
    return QBrush(g);
}

void box(QPainter& p, const QRect& rect, const QGradientStops& face, const QColor& border,
         int radius)
{
    p.save();
    // Half a pixel inwards puts the centre of the one-pixel pen on pixel centres: for a width of
    // 10 the lines lie at 0.5 and 9.5 and cover columns 0 and 9.
    const QRectF r = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setRenderHint(QPainter::Antialiasing, radius > 0);
    p.setPen(border.isValid() ? QPen(border, 1.0) : QPen(Qt::NoPen));
    p.setBrush(fill(face, rect));
    if (radius > 0)
        p.drawRoundedRect(r, radius, radius);
    else
        p.drawRect(r);
    p.restore();
}

void ring(QPainter& p, const QRect& rect, int inset, const QColor& color, int radius)
{
    if (!color.isValid())
        return;
    p.save();
    const QRectF r = QRectF(rect).adjusted(inset + 0.5, inset + 0.5, -inset - 0.5, -inset - 0.5);
    p.setRenderHint(QPainter::Antialiasing, radius > 0);
    p.setPen(QPen(color, 1.0));
    p.setBrush(Qt::NoBrush);
    // Taking the inset off the radius keeps the corners concentric with the outer ones: radius 4
    // with inset 1 gives 3. At 0 the ring is square.
    const qreal rr = qMax(0, radius - inset);
    if (rr > 0)
        p.drawRoundedRect(r, rr, rr);
    else
        p.drawRect(r);
    p.restore();
}

void text(QPainter& p, const QRect& rect, const QString& text, Qt::Alignment align, bool mnemonic)
{
    QString plain;
    int underline = -1;
    if (mnemonic) {
        plain.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            // "A&&B" becomes "A&B" with no underline, and "File(&F)" becomes "File(F)" with index
            // 5 underlined. Only the first mnemonic counts, and an '&' at the very end stays as
            // text.
            if (text.at(i) == u'&' && i + 1 < text.size()) {
                ++i;
                if (text.at(i) != u'&' && underline < 0)
                    underline = int(plain.size());
            }
            plain.append(text.at(i));
        }
    } else {
        plain = text;
    }
    if (plain.isEmpty())
        return;

    QTextLayout layout(plain, p.font(), p.device());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    if (underline >= 0) {
        QTextLayout::FormatRange range;
        range.start = underline;
        range.length = 1;
        range.format.setFontUnderline(true);
        layout.setFormats({range});
    }
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return;

    // The union of the glyph boxes, in the layout's coordinates. A text of blanks has no ink and
    // falls back to the line box.
    QRectF ink;
    const QList<QGlyphRun> runs = layout.glyphRuns();
    for (const QGlyphRun& run : runs) {
        const QRawFont font = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
            ink |= font.boundingRect(glyphs.at(i)).translated(positions.at(i));
    }
    const qreal width = line.naturalTextWidth();
    if (ink.isEmpty())
        ink = QRectF(0, 0, width, line.height());

    qreal x = rect.left();
    if (align & Qt::AlignHCenter)
        x += (rect.width() - width) / 2.0;
    else if (align & Qt::AlignRight)
        x = rect.left() + rect.width() - width;
    // In a rect of top 0 and height 20, ink from 7 to 17 has its centre at 12, so the layout is
    // drawn at y -2 to bring that centre to 10.
    const qreal y = rect.top() + rect.height() / 2.0 - ink.center().y();
    layout.draw(&p, QPointF(qRound(x), qRound(y)));
}

} // namespace toolkit::skinpaint
