/*
 * Lays out and paints a bar chart of one or more series, and answers where its bars and marks are
 * for tooltips, keyboard and accessibility. A change in a series or the title calls invalidate(),
 * which drops the cached layout; layout() builds it again when next asked. makeLayout() repeats
 * axis, bars and marks until the marks have room, then adds labels and texts, each step reading
 * what the earlier ones left in Layout. paintEvent() copies cached pictures onto that geometry,
 * while draw() shades the same geometry directly, at any size.
 */
#include "toolkit/chart/Chart.h"

#include "toolkit/chart/BarSeries.h"
#include "toolkit/chart/ChartAccessible.h"

#include <QAccessible>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStaticText>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace toolkit {

namespace {

// All in logical pixels. TickLength and AxisGap are used both where the plot gets its place and
// where the labels are put beside it, so a change moves the two together.
constexpr int Margin = 8;
constexpr int TickLength = 4;
constexpr int AxisGap = 3;
constexpr int MarkPadX = 4;
constexpr int MarkPadY = 1;
constexpr int MarkGap = 2;
// Beyond these the scale's arithmetic would overflow or underflow; such values are drawn at the limit.
constexpr double HugeValue = 1e300;
constexpr double TinyValue = 1e-290;

QColor frameColor()
{
    return QColor(0x9a, 0xa3, 0xae);
}

// Callers filter out NaN and infinities first. 1e305 becomes 1e300 and 1e-300 becomes 0, so a
// difference of two results stays finite. The sign of a tiny value is lost here, which is why the
// layout chooses a bar's side from the original value.
double clampForScale(double v)
{
    if (std::abs(v) < TinyValue)
        return 0;
    return std::clamp(v, -HugeValue, HugeValue);
}

// The 1-2-5 step nearest above raw.
double niceStep(double raw)
{
    // Written as a negation so that NaN is caught as well as zero and negative numbers.
    if (!(raw > 0) || !std::isfinite(raw))
        return 1;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    if (!(p > 0) || !std::isfinite(p))
        return raw;
    // f lies between 1 and 10. For raw = 37, p is 10 and f is 3.7, so m is 5 and the step is 50;
    // for raw = 19, f is 1.9 and the step is 20.
    const double f = raw / p;
    const double m = f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10;
    return m * p;
}

QFont titleFont(const QFont& base)
{
    QFont f = base;
    f.setBold(true);
    // pixelSize() is -1 for a font set in points, so the size grows in whichever unit the font
    // uses: 11 pixels become 13, 9 points become 10.5.
    if (f.pixelSize() > 0)
        f.setPixelSize(f.pixelSize() + 2);
    else
        f.setPointSizeF(f.pointSizeF() + 1.5);
    return f;
}

bool hasVisibleTitle(const QStringList& lines)
{
    // A title of blank lines takes no room at all; once one line shows, the blank ones beside it
    // keep their height.
    return std::any_of(lines.cbegin(), lines.cend(), [](const QString& s) { return !s.trimmed().isEmpty(); });
}

const QColor& textColor()
{
    static const QColor c(0x30, 0x36, 0x3e);
    return c;
}

// The background gradient, top to bottom.
const QColor& backdropTop()
{
    static const QColor c(0xff, 0xff, 0xff);
    return c;
}

const QColor& backdropBottom()
{
    static const QColor c(0xdd, 0xe5, 0xef);
    return c;
}

// Across a bar's inside: lighter at the left, the exact colour in the middle, darker at the right.
QLinearGradient sheenGradient(const QColor& c, qreal left, qreal width)
{
    // Both ends of the gradient have the same y, so every row of a bar looks alike. sheen() relies
    // on this when it serves a low bar from a taller picture.
    QLinearGradient g(left, 0, left + width, 0);
    g.setColorAt(0, c.lighter(150));
    g.setColorAt(0.3, c);
    g.setColorAt(0.7, c);
    g.setColorAt(1, c.darker(125));
    return g;
}

// A mark's box: rounded and outlined.
void drawCalloutBox(QPainter& p, const QRectF& box)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QColor(0x8a, 0x92, 0x9e));
    p.setBrush(QColor(0xff, 0xff, 0xf2));
    // Moved in by half a pixel, so that the one pixel outline falls on pixel centres and stays
    // sharp under antialiasing.
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    p.restore();
}

// A text laid out once, drawn at its place on every paint.
struct PlacedText {
    QStaticText text;
    QPoint at;
};

// Finds the top left point at which the text sits in box. The text must have been prepared with
// the same font, since its width is taken from its own layout and the height from the font. The
// point is rounded to whole pixels.
PlacedText placeText(const QStaticText& text, const QFont& font, const QRect& box, Qt::Alignment align)
{
    PlacedText t;
    t.text = text;
    const QSizeF size = t.text.size();
    const double height = QFontMetricsF(font).height();
    double x = box.left();
    if (align & Qt::AlignRight)
        x = box.left() + box.width() - size.width();
    else if (align & Qt::AlignHCenter)
        x = box.left() + (box.width() - size.width()) / 2;
    double y = box.top();
    if (align & Qt::AlignVCenter)
        y = box.top() + (box.height() - height) / 2;
    t.at = QPoint(int(std::lround(x)), int(std::lround(y)));
    return t;
}

} // namespace

// The geometry of the whole chart for one widget size, in logical pixels. points has one list per
// series in the order of m_series, each with one entry per point, so the indexes of the series
// also serve here. ticks, tickRows, tickTexts and tickLabels run in parallel too.
struct Chart::Layout {
    struct Point {
        QRect bar;
        QRect mark;
        QPoint arrowFrom;
        QPoint arrowTo;
        QString text;
        PlacedText markText;
        // Stays false for NaN and infinities; such a point keeps its slot and its label, but its
        // rectangles are empty.
        bool drawn = false;
        bool hasMark = false;
    };

    QRect plot;
    QRect title;
    double lo = 0;
    double hi = 1;
    int zeroRow = 0;
    QList<double> ticks;
    QList<int> tickRows;
    QStringList tickTexts;
    double slot = 0;
    // Every labelEvery-th category label is shown, counted from the first; 1 shows them all.
    int labelEvery = 1;
    QList<QRect> labelRects;
    QStringList labelTexts;
    QList<QList<Point>> points;
    // The texts, laid out when the layout is made.
    QList<PlacedText> tickLabels;
    QList<PlacedText> categoryLabels;
    QList<PlacedText> titleLines;

    // Linear from hi at the plot's top to lo at its bottom. With top 30, height 300 and a scale
    // from 0 to 120, the value 60 gives 30 + 0.5 * 300 = 180. hi and lo must differ, which
    // layoutAxis() ensures.
    double rowOf(double v) const { return plot.top() + (hi - v) / (hi - lo) * plot.height(); }
    // Point i of a series; null for bad indexes.
    const Point* point(int series, int i) const
    {
        if (series < 0 || series >= points.size() || i < 0 || i >= points.at(series).size())
            return nullptr;
        return &points.at(series).at(i);
    }
};

// What the static picture (background, wall, axes, their texts) is drawn from: when a new layout has
// the same, the picture stays.
struct Chart::StaticKey {
    QSize size;
    qreal dpr = 1;
    QRect plot;
    QRect title;
    QStringList titleLines;
    QList<int> tickRows;
    QStringList tickTexts;
    double slot = 0;
    int labelEvery = 1;
    QList<QRect> labelRects;
    QStringList labelTexts;
    int zeroRow = 0;

    // Compares all fields. What drawFrame() or paintBackdrop() reads must either be a field here
    // or have its changes clear the key, as colours, font and palette do; otherwise an outdated
    // picture would stay on screen.
    bool operator==(const StaticKey&) const = default;
};

Chart::Chart(QWidget* parent)
    : QWidget(parent)
{
    // Installed on first use: the library must not run code at load time.
    static bool factoryInstalled = false;
    if (!factoryInstalled) {
        QAccessible::installFactory(&ChartAccessible::create);
        factoryInstalled = true;
    }
    QFont f = font();
    f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    f.setPixelSize(11);
    setFont(f);
    // Tells Qt not to clear the widget before a paint, so paintEvent() has to cover each exposed
    // pixel itself; the static picture does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

Chart::~Chart()
{
    // Series the chart owns are deleted after this body; their destroyed() must not reach us.
    for (BarSeries* s : std::as_const(m_series))
        disconnect(s, nullptr, this, nullptr);
}

void Chart::setGradientVisible(bool visible)
{
    m_gradientVisible = visible;
    dropPictures();
}

void Chart::setBackWallColor(TColor color)
{
    m_backWallColor = color;
    dropPictures();
}

void Chart::setBackWallBrushClear(bool clear)
{
    m_backWallBrushClear = clear;
    dropPictures();
}

// For changes of colour only: the pictures are made anew, while the layout stays, because nothing
// moves.
void Chart::dropPictures()
{
    m_static = QPixmap();
    m_staticKey.reset();
    m_sheens.clear();
    m_callouts.clear();
    update();
}

void Chart::setTitle(const QStringList& lines)
{
    m_title = lines;
    invalidate();
}

void Chart::setReservedPoints(int points)
{
    points = std::clamp(points, 0, 10000);
    if (points == m_reservedPoints)
        return;
    m_reservedPoints = points;
    invalidate();
}

void Chart::addSeries(BarSeries* series)
{
    if (!series || m_series.contains(series))
        return;
    // A series that already has a parent keeps it and its owner; without one the chart takes it
    // over and deletes it along with its other children.
    if (!series->parent())
        series->setParent(this);
    m_series.append(series);
    connect(series, &BarSeries::changed, this, &Chart::invalidate);
    connect(series, &QObject::destroyed, this, &Chart::seriesDestroyed);
    invalidate();
}

BarSeries* Chart::series(int i) const
{
    return i >= 0 && i < m_series.size() ? m_series.at(i) : nullptr;
}

int Chart::seriesCount() const
{
    return int(m_series.size());
}

void Chart::seriesDestroyed(QObject* object)
{
    // Only the QObject part of the series is left when this signal arrives, so pointers are
    // compared and nothing is called on it. It has to leave the list before invalidate(), which
    // counts the points of each listed series.
    m_series.removeIf([object](BarSeries* s) { return static_cast<QObject*>(s) == object; });
    invalidate();
}

// Runs on each changed(), so it only discards the layout; a hundred added points still cost one
// new layout if nobody asks for geometry in between. The static picture is not dropped here, as
// its key shows whether it still fits.
void Chart::invalidate()
{
    m_layout.reset();
    // The current point stays where it was while there is one there.
    m_current = std::min(m_current, pointCount() - 1);
    update();
    if (QAccessible::isActive()) {
        QAccessibleEvent ev(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&ev);
    }
}

QRectF Chart::barRect(int series, int i) const
{
    const Layout::Point* p = layout().point(series, i);
    return p && p->drawn ? QRectF(p->bar) : QRectF();
}

QRectF Chart::markRect(int series, int i) const
{
    const Layout::Point* p = layout().point(series, i);
    return p && p->hasMark ? QRectF(p->mark) : QRectF();
}

double Chart::zeroLineY() const
{
    // The centre of the pixel row in which the zero line is drawn.
    return layout().zeroRow + 0.5;
}

QRectF Chart::plotRect() const
{
    return QRectF(layout().plot);
}

QList<double> Chart::valueTicks() const
{
    return layout().ticks;
}

// The area that reacts to the mouse: the bar, its mark and what lies between them. A low bar is
// widened evenly to 6 pixels, so a bar of height 2 gains 2 above and 2 below, and even a zero
// value can be hit.
QRectF Chart::pointArea(int series, int i) const
{
    QRectF bar = barRect(series, i);
    if (!bar.isNull() && bar.height() < 6) {
        const double grow = (6 - bar.height()) / 2;
        bar.adjust(0, -grow, 0, grow);
    }
    return bar.united(markRect(series, i));
}

QRectF Chart::paintedBarRect(int series, int i) const
{
    const QRectF bar = barRect(series, i);
    if (bar.isNull() || bar.height() > 0)
        return bar;
    // A zero value has a bar without height but is painted as a single row on the zero line; that
    // row is what the focus frame surrounds.
    return QRectF(bar.left(), layout().zeroRow, bar.width(), 1);
}

// The sum over all series. m_current counts through this range, unlike the point indexes that
// start from 0 in each series.
int Chart::pointCount() const
{
    int n = 0;
    for (const BarSeries* s : m_series)
        n += s->count();
    return n;
}

void Chart::setCurrentPoint(int index)
{
    index = std::clamp(index, -1, pointCount() - 1);
    if (index == m_current)
        return;
    // One repaint for the old bar and one for the new, so both areas have to be taken around the
    // assignment.
    update(currentBarArea());
    m_current = index;
    update(currentBarArea());
    if (hasFocus())
        announceCurrentPoint();
}

QRect Chart::currentBarArea() const
{
    int s = 0;
    int i = 0;
    if (!ChartAccessible::locate(this, m_current, &s, &i))
        return QRect();
    const QRectF bar = paintedBarRect(s, i);
    // The 3 extra pixels leave room for the dotted frame that paintEvent() draws along this
    // rectangle, so that repainting it also removes the old frame.
    return bar.isNull() ? QRect() : bar.toAlignedRect().adjusted(-3, -3, 3, 3);
}

void Chart::announceCurrentPoint()
{
    if (!QAccessible::isActive() || m_current < 0)
        return;
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(m_current);
    QAccessible::updateAccessibility(&event);
}

void Chart::keyPressEvent(QKeyEvent* e)
{
    // The keypad flag is ignored, because arrows from the number pad carry it, and on macOS all
    // arrow keys do. Any other modifier leaves the key to the base class.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const int last = pointCount() - 1;
    if (mods != Qt::NoModifier || last < 0) {
        QWidget::keyPressEvent(e);
        return;
    }
    switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        // Without a current point, Left starts at the last point and Right at the first; at either
        // end the position stays instead of wrapping round.
        setCurrentPoint(m_current < 0 ? last : std::max(m_current - 1, 0));
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        setCurrentPoint(m_current < 0 ? 0 : std::min(m_current + 1, last));
        break;
    case Qt::Key_Home:
        setCurrentPoint(0);
        break;
    case Qt::Key_End:
        setCurrentPoint(last);
        break;
    default:
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
}

// Returns the index within the series and puts the series in *series; both are -1 when nothing is
// hit. Where areas overlap, the lowest series wins, and within it the lowest index.
int Chart::pointAt(const QPointF& pos, int* series) const
{
    const Layout& l = layout();
    // Marks are drawn over the bars, so they are tried first.
    for (int pass = 0; pass < 2; ++pass) {
        for (int s = 0; s < l.points.size(); ++s) {
            for (int i = 0; i < l.points.at(s).size(); ++i) {
                const QRectF hit = pass == 0 ? markRect(s, i) : pointArea(s, i);
                if (!hit.isNull() && hit.contains(pos)) {
                    if (series)
                        *series = s;
                    return i;
                }
            }
        }
    }
    if (series)
        *series = -1;
    return -1;
}

QSize Chart::sizeHint() const
{
    return QSize(590, 364);
}

QSize Chart::minimumSizeHint() const
{
    return QSize(160, 120);
}

// Returns a reference into m_texts, and the next call may clear or rearrange that table. Use the
// result at once or copy it, as placeText() does; a copy in a layout outlives the clearing.
const QStaticText& Chart::preparedText(const QString& text) const
{
    auto it = m_texts.constFind(text);
    if (it != m_texts.constEnd())
        return *it;
    // Bounded: values change with every query; the labels and most ticks come back.
    if (m_texts.size() >= 512)
        m_texts.clear();
    QStaticText t(text);
    t.setTextFormat(Qt::PlainText);
    t.setPerformanceHint(QStaticText::AggressiveCaching);
    // Laid out for the widget's font, so changeEvent() empties the table when the font changes.
    t.prepare(QTransform(), font());
    return *m_texts.insert(text, t);
}

int Chart::textWidth(const QString& text) const
{
    return int(std::ceil(preparedText(text).size().width()));
}

// What the layout is made from: how many points, the range of values that can be drawn, and the
// room the marks need above and below the bars.
struct Chart::Extent {
    // The longest series' count, which gives the number of slots, and not the sum that
    // Chart::pointCount() returns.
    int pointCount = 0;
    // Both limits start at 0, so the scale includes zero even when all values lie on one side of
    // it.
    double dmin = 0;
    double dmax = 0;
    int roomUp = 0;
    int roomDown = 0;
    int markHeight = 0;
};

// The reference is good until the next invalidate() or resize, either of which frees the layout.
const Chart::Layout& Chart::layout() const
{
    if (!m_layout)
        m_layout = makeLayout(size());
    return *m_layout;
}

std::unique_ptr<Chart::Layout> Chart::makeLayout(const QSize& size) const
{
    auto l = std::make_unique<Layout>();
    const QFontMetrics fm(font());
    const int w = std::max(size.width(), 1);
    const int h = std::max(size.height(), 1);

    int top = Margin;
    if (hasVisibleTitle(m_title)) {
        const QFontMetrics tfm(titleFont(font()));
        const int th = int(m_title.size()) * tfm.height();
        l->title = QRect(Margin, top, std::max(w - 2 * Margin, 1), th);
        top += th;
    }
    // Room for the upper half of the top tick label.
    top += fm.height() / 2 + 2;
    const int labelHeight = fm.height();
    // At least 10 pixels of plot remain however small the widget is, so the divisions by the
    // plot's height are never by zero.
    const int plotBottom = std::max(h - Margin - labelHeight - TickLength - AxisGap, top + 10);
    const QRect area(0, top, w, plotBottom - top);

    const Extent extent = measure(fm.height() + 2 * MarkPadY);
    const QList<QStringList> markTexts = this->markTexts();
    // Marks pushed apart may need more room than the tallest bar's mark: widen the range and retry.
    int extraUp = 0;
    int extraDown = 0;
    // Each attempt starts over, since layoutAxis() and layoutBars() clear what they fill. The
    // overflow found adds to the room asked for so far; after four attempts the last result stands
    // and keepMarksInside() deals with the rest.
    for (int attempt = 0; attempt < 4; ++attempt) {
        layoutAxis(*l, extent, area, extraUp, extraDown);
        layoutBars(*l, extent, markTexts);
        const QPoint overflow = layoutMarks(*l, extent);
        if (overflow.x() <= 0 && overflow.y() <= 0)
            break;
        extraUp += std::max(overflow.x(), 0);
        extraDown += std::max(overflow.y(), 0);
    }
    keepMarksInside(*l, QSize(w, h));
    // This and prepareTexts() append without clearing, so they run once, after the loop. The texts
    // come last because they take their places from the final rectangles of marks and labels.
    layoutLabels(*l, extent.pointCount, labelHeight);
    prepareTexts(*l);
    return l;
}

Chart::Extent Chart::measure(int markHeight) const
{
    Extent e;
    e.markHeight = markHeight;
    for (const BarSeries* s : m_series) {
        e.pointCount = std::max(e.pointCount, s->count());
        for (int i = 0; i < s->count(); ++i) {
            const double v = s->value(i);
            // The point still counts towards the slots but does not affect the scale.
            if (!std::isfinite(v))
                continue;
            const double c = clampForScale(v);
            e.dmin = std::min(e.dmin, c);
            e.dmax = std::max(e.dmax, c);
            if (s->marksVisible()) {
                // Uses the value before clamping, as layoutMarks() does, so that room is reserved
                // on the side where the mark will really stand.
                int& room = v >= 0 ? e.roomUp : e.roomDown;
                room = std::max(room, s->marksArrowLength() + markHeight + MarkGap);
            }
        }
    }
    return e;
}

// The marks' texts, made once for all the attempts of a layout.
QList<QStringList> Chart::markTexts() const
{
    QList<QStringList> out;
    for (const BarSeries* s : m_series) {
        QStringList texts;
        if (s->marksVisible()) {
            texts.reserve(s->count());
            for (int i = 0; i < s->count(); ++i)
                texts.append(s->markText(i));
        }
        // A series with hidden marks adds an empty list, which keeps the index equal to the one in
        // m_series.
        out.append(texts);
    }
    return out;
}

// The value axis: a 1-2-5 scale over the values with room for the marks (and extra room they asked
// for), its ticks and their texts, and the plot beside the widest of them.
void Chart::layoutAxis(Layout& l, const Extent& e, const QRect& area, int extraUp, int extraDown) const
{
    const int plotHeight = area.height();
    // Nothing but zeros still gets a scale to stand on.
    const double rangeTop = e.dmax - e.dmin > 0 ? e.dmax : 1.0;
    // The share of the plot's height that marks need above the bars. Capped at 0.4 per side, so at
    // least a fifth of the height is left for the bars and the division below stays well away from
    // zero.
    const double fUp = std::min(0.4, e.roomUp ? double(e.roomUp + extraUp) / plotHeight : 0.0);
    const double fDown = std::min(0.4, e.roomDown ? double(e.roomDown + extraDown) / plotHeight : 0.0);
    // For values from 0 to 100, a height of 300 and 37 pixels for marks, fUp is 0.123 and span
    // about 114. Six ticks are wanted, so the raw step of 19 becomes 20, and the top is rounded up
    // from 114 to 120.
    const double span = (rangeTop - e.dmin) / (1 - fUp - fDown);
    const int wantedTicks = std::clamp(plotHeight / 45, 2, 10);
    const double step = niceStep(span / wantedTicks);
    // The limits are counted in whole steps. The 1e-9 keeps a quotient a hair above a whole
    // number, left by rounding, from adding an empty step; the lower limit has the same allowance
    // in the other direction.
    double kHi = std::ceil(std::max(rangeTop, e.dmax + fUp * span) / step - 1e-9);
    double kLo = std::floor((e.dmin - fDown * span) / step + 1e-9);
    // Rounding to whole steps changes the scale, and a step added on one side leaves the other
    // side's room a smaller share, so both are checked again until both hold. In the example 120 -
    // 100 = 20 exceeds 0.123 * 120 = 14.8, and nothing is added.
    for (int k = 0; k < 50; ++k) {
        const double s = (kHi - kLo) * step;
        bool ok = true;
        if (fUp > 0 && kHi * step - e.dmax < fUp * s * (1 - 1e-9)) {
            kHi += 1;
            ok = false;
        }
        if (fDown > 0 && e.dmin - kLo * step < fDown * s * (1 - 1e-9)) {
            kLo -= 1;
            ok = false;
        }
        if (ok)
            break;
    }
    if (kHi <= kLo)
        kHi = kLo + 1;
    l.hi = kHi * step;
    l.lo = kLo * step;
    l.ticks.clear();
    l.tickTexts.clear();
    // All series share one axis, and the first one's formatter writes its texts.
    const BarSeries* formatSeries = m_series.isEmpty() ? nullptr : m_series.first();
    int leftWidth = 0;
    for (double k = kLo; k <= kHi && l.ticks.size() < 60; k += 1) {
        // Zero is set outright, so that no negative zero reaches the formatter. Multiplying the
        // step count also avoids the error that would build up by adding step after step.
        const double t = k == 0 ? 0.0 : k * step;
        l.ticks.append(t);
        l.tickTexts.append(formatSeries ? formatSeries->formatValue(t) : BarSeries::defaultFormat(t));
        leftWidth = std::max(leftWidth, textWidth(l.tickTexts.constLast()));
    }

    const int w = area.width();
    // Long tick texts may take no more than half the width, and the plot keeps at least 10 pixels.
    const int left = std::min(Margin + leftWidth + TickLength + AxisGap, w / 2);
    const int right = std::max(w - Margin - 4, left + 10);
    l.plot = QRect(left, area.top(), right - left, plotHeight);
    l.tickRows.clear();
    for (double t : std::as_const(l.ticks))
        l.tickRows.append(int(std::lround(l.rowOf(t))));
    // The lower limit of the scale falls on top + height, one row below the QRect's own bottom,
    // and there drawFrame() draws the frame's lower line.
    l.zeroRow = std::clamp(int(std::lround(l.rowOf(0))), l.plot.top(), l.plot.top() + plotHeight);
}

// Bars: one slot per point index, the series side by side within it. Reserved slots keep the bars
// where they will stay while a series fills up.
void Chart::layoutBars(Layout& l, const Extent& e, const QList<QStringList>& markTexts) const
{
    const int seriesCount = std::max(int(m_series.size()), 1);
    // With 12 reserved and 3 points there are 12 slots and the bars fill the first three; a series
    // longer than the reserve gets as many slots as it has points. No points means no slots,
    // whatever is reserved.
    const int slots = e.pointCount > 0 ? std::max(e.pointCount, m_reservedPoints) : 0;
    l.slot = slots > 0 ? double(l.plot.width()) / slots : 0;
    // Bars take 60 percent of a slot, at most 60 pixels per series. A slot of 100 gives one series
    // a bar 60 wide, or two series 30 each, starting 20 and 50 pixels into the slot.
    const double group = std::min(l.slot * 0.6, 60.0 * seriesCount);
    const int barWidth = std::max(1, int(group / seriesCount));
    l.points.clear();
    for (int si = 0; si < m_series.size(); ++si) {
        const BarSeries* s = m_series.at(si);
        QList<Layout::Point> pts(s->count());
        for (int i = 0; i < s->count(); ++i) {
            Layout::Point& p = pts[i];
            const double v = s->value(i);
            if (!std::isfinite(v))
                continue;
            const double c = clampForScale(v);
            const double centre = l.plot.left() + l.slot * (i + 0.5);
            const int x = int(std::lround(centre - barWidth * seriesCount / 2.0)) + si * barWidth;
            const int row = int(std::lround(l.rowOf(c)));
            // Bars stop one row short of the zero line on either side, so the line stays visible.
            // A value too small for the scale still gets one row on its own side; only an exact
            // zero has height 0.
            if (v > 0)
                p.bar = QRect(x, std::min(row, l.zeroRow - 1), barWidth, std::max(l.zeroRow - row, 1));
            else if (v < 0)
                p.bar = QRect(x, l.zeroRow + 1, barWidth, std::max(row - l.zeroRow, 1));
            else
                p.bar = QRect(x, l.zeroRow, barWidth, 0);
            p.drawn = true;
            p.hasMark = s->marksVisible();
            if (p.hasMark)
                p.text = markTexts.at(si).at(i);
        }
        l.points.append(pts);
    }
}

// Marks left to right; one that would overlap an earlier mark moves further from its bar. Returns
// how far they reach above (x) and below (y) the plot.
QPoint Chart::layoutMarks(Layout& l, const Extent& e) const
{
    struct Placed {
        QRect box;
        int centre;
    };
    QList<Placed> placed;
    int widest = 0;
    int overflowUp = 0;
    int overflowDown = 0;
    // Marks may come up to this inner area without asking for more room; beyond it they count as
    // overflow.
    const QRect inner = l.plot.adjusted(3, 1, -3, -1);
    for (int i = 0; i < e.pointCount; ++i) {
        for (int si = 0; si < m_series.size(); ++si) {
            if (i >= l.points.at(si).size())
                continue;
            Layout::Point& p = l.points[si][i];
            if (!p.hasMark)
                continue;
            const int arrow = m_series.at(si)->marksArrowLength();
            // Decides everything that follows for this mark: a mark of zero or more stands above
            // its bar and moves upwards, one of a negative value goes the opposite way.
            const bool up = m_series.at(si)->value(i) >= 0;
            const int boxWidth = textWidth(p.text) + 2 * MarkPadX;
            widest = std::max(widest, boxWidth);
            const int centre = p.bar.left() + p.bar.width() / 2;
            QRect box(centre - boxWidth / 2, 0, boxWidth, e.markHeight);
            // QRect::bottom() is the last row inside the box, hence the 1: the rows between box
            // and bar then number exactly the arrow's length.
            if (up)
                box.moveBottom(p.bar.top() - arrow - 1);
            else
                box.moveTop(p.bar.top() + p.bar.height() + arrow);
            // A box wider than the plot cannot be fitted by moving it, so it stays centred here.
            if (boxWidth <= inner.width())
                box.moveLeft(std::clamp(box.left(), inner.left(), inner.right() - boxWidth + 1));
            // Bounded, so that thousands of crowded points still lay out at once; past that they overlap.
            const qsizetype nearest = std::max<qsizetype>(placed.size() - 64, 0);
            int moves = 0;
            // Goes back from the latest mark, as the nearest neighbours are the likeliest to
            // overlap.
            for (qsizetype k = placed.size() - 1; k >= nearest; --k) {
                const Placed& other = placed.at(k);
                // Marks were placed from left to right. Once an earlier centre plus the widest box
                // so far ends before this box begins, still earlier ones are taken to be out of
                // reach too.
                if (other.centre + widest < box.left())
                    break;
                if (!other.box.adjusted(-MarkGap, -MarkGap, MarkGap, MarkGap).intersects(box))
                    continue;
                // Leaves MarkGap free rows between the two boxes, so the widened test above no
                // longer finds this pair overlapping.
                if (up)
                    box.moveBottom(other.box.top() - MarkGap - 1);
                else
                    box.moveTop(other.box.bottom() + MarkGap + 1);
                // Each move can bring the box against a mark already passed, which is why the
                // search restarts; this limit ends it after nine moves.
                if (++moves > 8)
                    break;
                k = placed.size(); // look again from the latest
            }
            placed.append(Placed{box, centre});
            p.mark = box;
            p.arrowFrom = QPoint(centre, up ? p.bar.top() - 1 : p.bar.top() + p.bar.height());
            // The arrow leans when the box was pushed sideways, and its tip stays 3 pixels inside
            // the box's corners. Padding makes a box at least 8 wide, even for an empty text, so
            // the lower limit, left + 3, does not pass the upper one, which std::clamp requires.
            p.arrowTo = QPoint(std::clamp(centre, box.left() + 3, box.right() - 3), up ? box.bottom() + 1 : box.top() - 1);
            if (up)
                overflowUp = std::max(overflowUp, inner.top() - box.top());
            else
                overflowDown = std::max(overflowDown, box.bottom() - inner.bottom());
        }
    }
    return QPoint(overflowUp, overflowDown);
}

// Whatever room could not be made, marks stay inside the widget.
void Chart::keepMarksInside(Layout& l, const QSize& size)
{
    for (auto& pts : l.points) {
        for (Layout::Point& p : pts) {
            if (!p.hasMark)
                continue;
            // For a mark larger than the widget the upper limit is held at 0, so its top or left
            // edge is the part that stays in view.
            p.mark.moveTop(std::clamp(p.mark.top(), 0, std::max(size.height() - p.mark.height(), 0)));
            p.mark.moveLeft(std::clamp(p.mark.left(), 0, std::max(size.width() - p.mark.width(), 0)));
            p.arrowTo.setX(std::clamp(p.arrowTo.x(), p.mark.left() + 3, std::max(p.mark.right() - 3, p.mark.left())));
            p.arrowTo.setY(p.arrowTo.y() < p.arrowFrom.y() ? p.mark.bottom() + 1 : p.mark.top() - 1);
        }
    }
}

// Bottom labels from the first series that has a point at each index; thinned out when crowded.
void Chart::layoutLabels(Layout& l, int pointCount, int labelHeight) const
{
    int widestLabel = 0;
    for (int i = 0; i < pointCount; ++i) {
        QString text;
        for (const BarSeries* s : m_series) {
            if (i < s->count()) {
                text = s->label(i);
                break;
            }
        }
        l.labelTexts.append(text);
        widestLabel = std::max(widestLabel, textWidth(text));
    }
    // The 6 pixels keep neighbouring labels apart. With a widest label of 80 and slots of 30, 86 /
    // 30 rounds up to 3: each third label is shown and may use 90 pixels.
    if (l.slot > 0 && widestLabel + 6 > l.slot)
        l.labelEvery = std::max(1, int(std::ceil((widestLabel + 6) / l.slot)));
    const QFontMetrics fm(font());
    const int labelTop = l.plot.top() + l.plot.height() + TickLength + AxisGap - 1;
    for (int i = 0; i < pointCount; ++i) {
        const double centre = l.plot.left() + l.slot * (i + 0.5);
        const int width = int(std::max(l.slot * l.labelEvery, 1.0));
        // Centred on its own slot but as wide as labelEvery slots, so it reaches into the
        // neighbours whose labels are left out.
        l.labelRects.append(QRect(int(std::lround(centre - width / 2.0)), labelTop, width, labelHeight));
        if (l.labelEvery == 1 && textWidth(l.labelTexts.at(i)) > std::max(width - 2, 1))
            l.labelTexts[i] = fm.elidedText(l.labelTexts.at(i), Qt::ElideRight, std::max(width - 2, 1));
    }
}

// Every text laid out now, not on every paint; texts seen before are laid out already.
void Chart::prepareTexts(Layout& l) const
{
    const QFont f = font();
    for (qsizetype k = 0; k < l.ticks.size(); ++k) {
        const int row = l.tickRows.at(k);
        // The box is 40 high only to centre the text on the tick's row: a font height of 14 puts
        // the text's top at row - 7. Its right edge leaves room for the tick mark and the gap.
        const QRect box(0, row - 20, l.plot.left() - TickLength - AxisGap, 40);
        l.tickLabels.append(placeText(preparedText(l.tickTexts.at(k)), f, box, Qt::AlignRight | Qt::AlignVCenter));
    }
    for (qsizetype i = 0; i < l.labelRects.size(); ++i) {
        if (i % l.labelEvery == 0)
            l.categoryLabels.append(
                placeText(preparedText(l.labelTexts.at(i)), f, l.labelRects.at(i), Qt::AlignHCenter | Qt::AlignTop));
    }
    for (auto& pts : l.points) {
        for (Layout::Point& p : pts) {
            if (p.hasMark)
                p.markText = placeText(preparedText(p.text), f, p.mark, Qt::AlignCenter);
        }
    }
    // Title lines are prepared here and not through preparedText(), whose table holds texts laid
    // out in the widget's normal font.
    if (!l.title.isNull()) {
        const QFont tf = titleFont(f);
        const int lineHeight = QFontMetrics(tf).height();
        for (qsizetype i = 0; i < m_title.size(); ++i) {
            const QRect line(l.title.left(), l.title.top() + int(i) * lineHeight, l.title.width(), lineHeight);
            QStaticText text(m_title.at(i));
            text.setTextFormat(Qt::PlainText);
            text.prepare(QTransform(), tf);
            l.titleLines.append(placeText(text, tf, line, Qt::AlignHCenter | Qt::AlignTop));
        }
    }
}

bool Chart::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* he = static_cast<QHelpEvent*>(e);
        int s = -1;
        const int i = pointAt(he->pos(), &s);
        if (i >= 0) {
            // With the point's area given, Qt hides the tip once the mouse leaves it, and moving
            // to another bar brings that bar's own tip.
            QToolTip::showText(he->globalPos(), m_series.at(s)->toolTip(i), this, pointArea(s, i).toAlignedRect());
        } else {
            QToolTip::hideText();
            e->ignore();
        }
        return true;
    }
    return QWidget::event(e);
}

void Chart::resizeEvent(QResizeEvent* e)
{
    // Positions depend on the size. The sheens go as well, because they are made as tall as the
    // widget and would otherwise be kept at a height no longer needed.
    m_layout.reset();
    m_sheens.clear();
    QWidget::resizeEvent(e);
}

void Chart::changeEvent(QEvent* e)
{
    switch (e->type()) {
    case QEvent::FontChange:
    case QEvent::LocaleChange:
    case QEvent::StyleChange:
        // Font and style are not part of StaticKey, so the picture is dropped outright; the
        // prepared texts were laid out in the old font.
        m_static = QPixmap();
        m_staticKey.reset();
        m_texts.clear();
        m_callouts.clear();
        invalidate();
        break;
    case QEvent::PaletteChange:
        // The palette supplies the window colour behind the chart when the gradient is off.
        dropPictures();
        break;
    default:
        break;
    }
    QWidget::changeEvent(e);
}

// The gradient (or the window colour) behind everything. The gradient runs top to bottom, so it is
// filled a device row at a time in that row's colour: the same picture as a gradient brush, without
// the raster engine handing the fill to its thread pool.
void Chart::paintBackdrop(QPainter& p, const QSize& device)
{
    if (!m_gradientVisible) {
        p.fillRect(QRect(QPoint(0, 0), device), palette().window());
        return;
    }
    const QColor& top = backdropTop();
    const QColor& bottom = backdropBottom();
    const int rows = device.height();
    for (int y = 0; y < rows; ++y) {
        // Taken at the middle of the row. With 100 rows, row 50 has t = 0.505, and red goes from
        // 255 towards 221 and gives 238.
        const double t = rows > 1 ? (y + 0.5) / rows : 0.0;
        const QColor c(int(std::lround(top.red() + (bottom.red() - top.red()) * t)),
                       int(std::lround(top.green() + (bottom.green() - top.green()) * t)),
                       int(std::lround(top.blue() + (bottom.blue() - top.blue()) * t)));
        p.fillRect(QRect(0, y, device.width(), 1), c);
    }
}

// Background, wall, grid lines, axes and their texts: drawn again only when one of them changes.
const QPixmap& Chart::staticPicture(const Layout& l, qreal dpr)
{
    StaticKey key;
    key.size = size();
    key.dpr = dpr;
    key.plot = l.plot;
    key.title = l.title;
    key.titleLines = l.title.isNull() ? QStringList() : m_title;
    key.tickRows = l.tickRows;
    key.tickTexts = l.tickTexts;
    key.slot = l.slot;
    key.labelEvery = l.labelEvery;
    key.labelRects = l.labelRects;
    key.labelTexts = l.labelTexts;
    key.zeroRow = l.zeroRow;
    // The key is compared by content, so a new layout that only changed bar heights within the
    // same scale reuses the picture, and only bars and marks are drawn over it.
    if (m_staticKey && *m_staticKey == key && !m_static.isNull())
        return m_static;

    const QSize device = (QSizeF(size()) * dpr).toSize();
    if (m_static.size() != device)
        m_static = QPixmap(device);
    // The backdrop is filled by device rows, so the picture has ratio 1 for that step. A painter
    // takes the ratio when it begins, hence the end and the second begin before the frame is drawn
    // in logical pixels.
    m_static.setDevicePixelRatio(1);
    QPainter p(&m_static);
    paintBackdrop(p, device);
    p.end();
    m_static.setDevicePixelRatio(dpr);
    p.begin(&m_static);
    drawFrame(p, l);
    p.end();
    m_staticKey = std::make_unique<StaticKey>(std::move(key));
    return m_static;
}

void Chart::drawFrame(QPainter& p, const Layout& l) const
{
    const QRect& plot = l.plot;
    const int plotBottom = plot.top() + plot.height();
    const int plotRight = plot.left() + plot.width();
    if (!m_backWallBrushClear)
        p.fillRect(plot, toQColor(m_backWallColor));

    // Grid lines and value axis.
    p.setPen(QColor(0xd0, 0xd6, 0xde));
    for (int row : l.tickRows) {
        // Ticks on the upper and lower edge get no grid line, as the frame is drawn there.
        if (row > plot.top() && row < plotBottom)
            p.drawLine(plot.left() + 1, row, plotRight - 1, row);
    }
    p.setPen(frameColor());
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(plot.left(), plot.top(), plot.width(), plot.height()));
    for (int row : l.tickRows)
        p.drawLine(plot.left() - TickLength, row, plot.left() - 1, row);
    // Category ticks.
    for (qsizetype i = 0; i < l.labelRects.size(); ++i) {
        // Each point has its tick, also where labelEvery leaves its label out.
        const int x = int(std::lround(plot.left() + l.slot * (i + 0.5)));
        p.drawLine(x, plotBottom + 1, x, plotBottom + TickLength);
    }
    p.setPen(textColor());
    p.setFont(font());
    for (const PlacedText& t : l.tickLabels)
        p.drawStaticText(t.at, t.text);
    for (const PlacedText& t : l.categoryLabels)
        p.drawStaticText(t.at, t.text);

    p.setPen(QColor(0x4a, 0x52, 0x5c));
    // Drawn after the grid and the frame, so the zero line shows over both in its darker colour.
    p.drawLine(plot.left(), l.zeroRow, plotRight, l.zeroRow);

    if (!l.titleLines.isEmpty()) {
        p.setFont(titleFont(font()));
        p.setPen(textColor());
        for (const PlacedText& t : l.titleLines)
            p.drawStaticText(t.at, t.text);
    }
}

// A bar's inside: a soft sheen across it, its middle the exact colour. Kept as a picture per colour
// and width, so that a bar is copied, not shaded pixel by pixel on every paint.
const QPixmap& Chart::sheen(const QColor& c, int width, int height, qreal dpr)
{
    for (const Sheen& s : m_sheens) {
        // A taller picture also fits, because all its rows are alike and the caller copies only
        // the height it needs. The width has to match exactly, since the shading runs across it.
        if (s.color == c.rgba() && s.width == width && s.height >= height && qFuzzyCompare(s.dpr, dpr))
            return s.picture;
    }
    // Room for the tallest bar this size allows, so that a taller bar does not make another.
    const int h = std::max({height, this->height(), 1});
    QPixmap picture((QSizeF(width, h) * dpr).toSize());
    picture.setDevicePixelRatio(dpr);
    {
        QPainter p(&picture);
        p.fillRect(QRect(0, 0, width, h), sheenGradient(c, 0, width));
    }
    // The oldest picture gives way. The reference returned here is good only until the next call,
    // which may change the list.
    if (m_sheens.size() >= 16)
        m_sheens.removeFirst();
    m_sheens.append(Sheen{c.rgba(), width, h, dpr, picture});
    return m_sheens.constLast().picture;
}

// A mark's box: rounded, outlined, drawn smooth once per size and then copied.
const QPixmap& Chart::callout(QSize size, qreal dpr)
{
    // Width in the upper 32 bits and height in the lower, so 60 by 16 and 16 by 60 have different
    // keys. The pixel ratio is checked separately, and a picture for another ratio is replaced
    // under the same key.
    const quint64 key = (quint64(quint32(size.width())) << 32) | quint32(size.height());
    auto it = m_callouts.constFind(key);
    if (it != m_callouts.constEnd() && qFuzzyCompare(it->devicePixelRatio(), dpr))
        return *it;
    if (m_callouts.size() >= 64)
        m_callouts.clear();
    QPixmap picture((QSizeF(size) * dpr).toSize());
    picture.setDevicePixelRatio(dpr);
    // The corners outside the rounded outline must let the chart show through, and a new QPixmap
    // has undefined content.
    picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        drawCalloutBox(p, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    return *m_callouts.insert(key, picture);
}

void Chart::paintEvent(QPaintEvent* e)
{
    const Layout& l = layout();
    const qreal dpr = devicePixelRatioF();
    QPainter p(this);
    // Copies just the exposed part. The source rectangle is in device pixels: at ratio 2, an
    // exposed area of 30 by 40 at (10, 20) is read as 60 by 80 at (20, 40).
    p.drawPixmap(e->rect(), staticPicture(l, dpr), QRectF(QRectF(e->rect()).topLeft() * dpr, QSizeF(e->rect().size()) * dpr));

    // Bars: the value's colour inside a slightly darker edge.
    for (qsizetype si = 0; si < l.points.size() && si < m_series.size(); ++si) {
        const BarSeries* s = m_series.at(si);
        for (qsizetype i = 0; i < l.points.at(si).size(); ++i) {
            const Layout::Point& pt = l.points.at(si).at(i);
            // A bar without height ends, for QRect, one row above the line painted for it.
            // Widening the exposed area by a row keeps that line from being missed when a repaint
            // begins exactly there.
            if (!pt.drawn || !pt.bar.intersects(e->rect().adjusted(0, -1, 0, 1)))
                continue;
            const QColor c = toQColor(s->color(int(i)));
            if (pt.bar.height() == 0) {
                p.fillRect(QRect(pt.bar.left(), l.zeroRow, pt.bar.width(), 1), c);
                continue;
            }
            // Smaller bars have no room for an edge and an inside, and are filled in plain colour.
            // At this limit the inside is still 3 by 1.
            if (pt.bar.width() >= 5 && pt.bar.height() >= 3) {
                const QRect inner = pt.bar.adjusted(1, 1, -1, -1);
                p.fillRect(pt.bar, c.darker(140));
                p.drawPixmap(inner, sheen(c, inner.width(), inner.height(), dpr),
                             QRectF(0, 0, inner.width() * dpr, inner.height() * dpr));
            } else {
                p.fillRect(pt.bar, c);
            }
        }
    }

    // Marks: arrows first, then the callout boxes over them.
    p.setPen(QColor(0x70, 0x78, 0x84));
    for (const auto& pts : l.points) {
        for (const Layout::Point& pt : pts) {
            if (pt.hasMark)
                p.drawLine(pt.arrowFrom, pt.arrowTo);
        }
    }
    p.setFont(font());
    p.setPen(textColor());
    for (const auto& pts : l.points) {
        for (const Layout::Point& pt : pts) {
            if (!pt.hasMark || !pt.mark.intersects(e->rect()))
                continue;
            p.drawPixmap(pt.mark.topLeft(), callout(pt.mark.size(), dpr));
            p.drawStaticText(pt.markText.at, pt.markText.text);
        }
    }

    if (hasFocus()) {
        // Where the keyboard is: a dotted frame just inside the edge, and round the current bar.
        p.setPen(QPen(textColor(), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(1, 1, -2, -2));
        if (const QRect bar = currentBarArea(); !bar.isNull())
            p.drawRect(bar.adjusted(0, 0, -1, -1));
    }
}

void Chart::focusInEvent(QFocusEvent* e)
{
    update();
    QWidget::focusInEvent(e);
    // After Qt has told assistive tools the chart has the focus: then the bar the keys are on, once.
    if (!m_announcing) {
        m_announcing = true;
        // Passing the chart as the context drops the call if the chart is destroyed first.
        QMetaObject::invokeMethod(this, [this] {
            m_announcing = false;
            // The focus may have moved on before the queued call ran, and then there is nothing to
            // tell.
            if (hasFocus())
                announceCurrentPoint();
        }, Qt::QueuedConnection);
    }
}

void Chart::focusOutEvent(QFocusEvent* e)
{
    update();
    QWidget::focusOutEvent(e);
}

// Paints the chart through any painter and at any size, without the cached pictures, which belong
// to the widget's size and pixel ratio. The focus frame is left out, so the result does not depend
// on where the keyboard is. A change to how paintEvent() draws bars or marks has to be made here
// too.
void Chart::draw(QPainter& p, const QSize& size) const
{
    std::unique_ptr<Layout> own;
    const Layout* l = nullptr;
    if (size == this->size()) {
        l = &layout();
    } else {
        // Made for this call alone; the widget's own layout stays as it is.
        own = makeLayout(size);
        l = own.get();
    }
    // Paired with the restore at the end, so the caller gets its clip, pen and font back.
    p.save();
    const QRect all(QPoint(0, 0), size);
    p.setClipRect(all);
    if (m_gradientVisible) {
        QLinearGradient g(0, 0, 0, size.height());
        g.setColorAt(0, backdropTop());
        g.setColorAt(1, backdropBottom());
        p.fillRect(all, g);
    } else {
        p.fillRect(all, palette().window());
    }
    drawFrame(p, *l);

    // Bars and marks as paintEvent draws them from its pictures.
    for (qsizetype si = 0; si < l->points.size() && si < m_series.size(); ++si) {
        const BarSeries* s = m_series.at(si);
        for (qsizetype i = 0; i < l->points.at(si).size(); ++i) {
            const Layout::Point& pt = l->points.at(si).at(i);
            if (!pt.drawn)
                continue;
            const QColor c = toQColor(s->color(int(i)));
            if (pt.bar.height() == 0) {
                p.fillRect(QRect(pt.bar.left(), l->zeroRow, pt.bar.width(), 1), c);
            } else if (pt.bar.width() >= 5 && pt.bar.height() >= 3) {
                const QRect inner = pt.bar.adjusted(1, 1, -1, -1);
                p.fillRect(pt.bar, c.darker(140));
                // The gradient starts at the bar's own left edge, whereas sheen() makes its
                // picture from 0 and has it copied into place.
                p.fillRect(inner, sheenGradient(c, inner.left(), inner.width()));
            } else {
                p.fillRect(pt.bar, c);
            }
        }
    }
    p.setPen(QColor(0x70, 0x78, 0x84));
    for (const auto& pts : l->points) {
        for (const Layout::Point& pt : pts) {
            if (pt.hasMark)
                p.drawLine(pt.arrowFrom, pt.arrowTo);
        }
    }
    p.setFont(font());
    for (const auto& pts : l->points) {
        for (const Layout::Point& pt : pts) {
            if (!pt.hasMark)
                continue;
            drawCalloutBox(p, QRectF(pt.mark));
            p.setPen(textColor());
            p.drawStaticText(pt.markText.at, pt.markText.text);
        }
    }
    p.restore();
}

QImage Chart::toImage(qreal dpr) const
{
    // Zero, negative numbers and NaN all fall back to 1. At a ratio of 2, a chart of 590 by 364
    // gives an image of 1180 by 728 pixels.
    const qreal scale = dpr > 0 ? dpr : 1;
    QImage image((QSizeF(size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    QPainter p(&image);
    draw(p, size());
    // Ended before the image is returned, since a painter must not be active on it any longer by
    // then.
    p.end();
    return image;
}

} // namespace toolkit
