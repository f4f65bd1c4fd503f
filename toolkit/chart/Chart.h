#pragma once

#include "toolkit/app/Color.h"

#include <QList>
#include <QPixmap>
#include <QHash>
#include <QRectF>
#include <QStaticText>
#include <QStringList>
#include <QWidget>

class QImage;
class QPainter;

#include <memory>

namespace toolkit {

class BarSeries;

// A bar chart with a value axis on the left (rounded 1-2-5 ticks and grid lines) and the bar labels
// along the bottom. Bars grow up from the zero line for positive values and hang down from it for
// negative ones; each shows its value in a callout mark joined to the bar end by a short arrow.
// The back wall is the plot area. With a clear brush only its outline is drawn, in grey so that it
// stays visible on the light background, and the background (the gradient, when shown) shows
// through; with a solid brush the wall is filled with its colour.
class Chart : public QWidget {
    Q_OBJECT

public:
    explicit Chart(QWidget* parent = nullptr);
    ~Chart() override;

    bool isGradientVisible() const { return m_gradientVisible; }
    void setGradientVisible(bool visible);
    TColor backWallColor() const { return m_backWallColor; }
    void setBackWallColor(TColor color);
    bool isBackWallBrushClear() const { return m_backWallBrushClear; }
    void setBackWallBrushClear(bool clear);
    // Centred lines above the plot. Lines that are all empty take no room.
    QStringList title() const { return m_title; }
    void setTitle(const QStringList& lines);
    // Room along the bottom for at least this many points: bars keep the places they will have
    // while a series fills up point by point (0: the points share the width).
    int reservedPoints() const { return m_reservedPoints; }
    void setReservedPoints(int points);

    // The chart repaints whenever a series changes. A series without a parent is given the chart.
    void addSeries(BarSeries* series);
    BarSeries* series(int i) const;
    int seriesCount() const;

    // Geometry in widget coordinates. Points that are not drawn (non-finite values, bad indexes)
    // give a null rectangle; a zero value gives a bar of height 0 on the zero line.
    QRectF barRect(int series, int i) const;
    QRectF markRect(int series, int i) const;
    // What a point covers for pointing: its bar, at least a thin strip around the zero line, and its mark.
    QRectF pointArea(int series, int i) const;
    // The bar as painted: a zero value's is the one-pixel line on the zero line. Null when not drawn.
    QRectF paintedBarRect(int series, int i) const;
    // The centre of the zero line's pixel row.
    double zeroLineY() const;
    QRectF plotRect() const;
    QList<double> valueTicks() const;
    // The point whose bar or mark is under pos, or -1; *series gets its series.
    int pointAt(const QPointF& pos, int* series = nullptr) const;

    // The chart drawn with painter at size (in the chart's own pixels): shapes and text only, no
    // kept pictures, so that a PDF or a printer gets lines and text it can scale. The focus frame
    // is not part of it.
    void draw(QPainter& painter, const QSize& size) const;
    // The chart as on screen (without the focus frame): its size, dpr device pixels a pixel.
    QImage toImage(qreal dpr = 1) const;

    // The points of all series in turn, as assistive tools count them.
    int pointCount() const;
    // The point the keys are on while the chart has the focus (-1: none yet). The arrow keys step
    // to the previous and next point, Home and End to the first and last; assistive tools hear the
    // point as the focused child of the chart.
    int currentPoint() const { return m_current; }
    void setCurrentPoint(int index);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    struct Layout;
    struct Extent;
    struct StaticKey;
    struct Sheen {
        QRgb color;
        int width;
        int height;
        qreal dpr;
        QPixmap picture;
    };

    // Made when the data, the size or the font have changed, at the first use after: the value
    // axis, the bars and their marks (the axis again while the marks need more room), the labels.
    const Layout& layout() const;
    std::unique_ptr<Layout> makeLayout(const QSize& size) const;
    Extent measure(int markHeight) const;
    QList<QStringList> markTexts() const;
    void layoutAxis(Layout& l, const Extent& e, const QRect& area, int extraUp, int extraDown) const;
    void layoutBars(Layout& l, const Extent& e, const QList<QStringList>& markTexts) const;
    QPoint layoutMarks(Layout& l, const Extent& e) const;
    static void keepMarksInside(Layout& l, const QSize& size);
    void layoutLabels(Layout& l, int pointCount, int labelHeight) const;
    void prepareTexts(Layout& l) const;
    // Wall, grid lines, axes, their texts, the zero line and the title.
    void drawFrame(QPainter& p, const Layout& l) const;
    void invalidate();
    void dropPictures();
    void seriesDestroyed(QObject* object);
    void paintBackdrop(QPainter& p, const QSize& device);
    const QPixmap& staticPicture(const Layout& l, qreal dpr);
    const QPixmap& sheen(const QColor& color, int width, int height, qreal dpr);
    const QPixmap& callout(QSize size, qreal dpr);
    // A text laid out in the chart's font, kept for the next layouts that show it again.
    const QStaticText& preparedText(const QString& text) const;
    int textWidth(const QString& text) const;
    void announceCurrentPoint();
    // The current point's bar, for the focus mark; null when there is none.
    QRect currentBarArea() const;

    QList<BarSeries*> m_series;
    QStringList m_title;
    TColor m_backWallColor = colors::White;
    bool m_gradientVisible = true;
    bool m_backWallBrushClear = false;
    int m_reservedPoints = 0;
    int m_current = -1;
    bool m_announcing = false; // the current point is to be heard once the focus has come
    mutable std::unique_ptr<Layout> m_layout;
    QPixmap m_static;
    std::unique_ptr<StaticKey> m_staticKey;
    QList<Sheen> m_sheens;
    QHash<quint64, QPixmap> m_callouts; // mark boxes by size
    mutable QHash<QString, QStaticText> m_texts;
};

} // namespace toolkit
