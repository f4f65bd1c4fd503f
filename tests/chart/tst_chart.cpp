/*
 * Tests a bar chart widget by asking it for geometry and checking the answers against a rendered
 * image, the accessibility tree and the texts of its series. A chart usually comes from formChart,
 * gets its points through addMonths and is then queried by series and point index, so barRect,
 * markRect and the pixels under them must agree. Rendering works on a chart that was never shown;
 * the tests that need exposure, focus or tool tips show it first. The default locale is shared
 * state: it is set before a test function runs and put back after it, because the texts of the
 * marks depend on it.
 */
#include <QApplication>

#include "tests/fixture/Accessible.h"
#include "tests/fixture/Fixture.h"
#include "toolkit/chart/BarSeries.h"
#include "toolkit/chart/Chart.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QImage>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

using toolkit::BarSeries;
using toolkit::Chart;
namespace colors = toolkit::colors;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
// Passed to the series and also used by bars() as the smallest gap allowed between the end of a
// bar and its mark.
constexpr int ArrowLength = 20;

// The chart as the analysis form sets it up.
std::unique_ptr<Chart> formChart(QSize size = QSize(590, 364))
{
    auto chart = std::make_unique<Chart>();
    chart->resize(size);
    chart->setGradientVisible(true);
    chart->setBackWallColor(colors::White);
    chart->setBackWallBrushClear(true);
    // This is a list holding one empty line, not an empty list. The title test requires that both
    // leave the plot at the same height.
    chart->setTitle({QString()});
    auto* series = new BarSeries(chart.get());
    series->setMarksVisible(true);
    series->setMarksArrowLength(ArrowLength);
    series->setSeriesColor(colors::Red);
    series->setXValuesOrderAscending(true);
    series->setXValuesDateTime(false);
    series->setYValuesName(QStringLiteral("Bar"));
    series->setYValuesOrdered(false);
    chart->addSeries(series);
    return chart;
}

// Bars as the query button adds them: month labels, blue above zero, red otherwise.
void addMonths(BarSeries* series, const QList<double>& values)
{
    // The number is padded to two digits, so index 0 gives 01月 and index 11 gives 12月. Zero and
    // NaN both fail v > 0 and are therefore added in red.
    for (qsizetype i = 0; i < values.size(); ++i) {
        const double v = values.at(i);
        series->add(v, QStringLiteral("%1月").arg(i + 1, 2, 10, QLatin1Char('0')),
                    v > 0 ? colors::Blue : colors::Red);
    }
}

QImage render(Chart& chart)
{
    // A new QImage has uninitialised pixels. Without the fill, two renderings of the same chart
    // could differ wherever the chart leaves a pixel unpainted, and picturesFollowEveryChange
    // compares whole images.
    QImage image(chart.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    chart.render(&image);
    return image;
}

// Samples the centre of the rectangle, with fractions cut off: left 10 and width 5 give x = 12.
// The point must lie within the image, so callers pass the rectangle of a bar that is laid out in
// the size being rendered.
QColor colourInside(const QImage& image, const QRectF& r)
{
    return image.pixelColor(int(r.left() + r.width() / 2), int(r.top() + r.height() / 2));
}

// Holds both signs, zeros at indexes 2, 6 and 11, and 3.2 beside amounts in the millions, which is
// far less than a pixel high. The first value must stay positive, since other tests look for a
// blue bar at index 0.
QList<double> twelveMonths()
{
    return {1234567.89, -45000, 0, 250000, 980000.5, -1200.75, 0, 1500000, 3.2, -999999.99, 640000, 0};
}

} // namespace

class TestChart : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init and cleanup around every test function, once per data row. A slot whose
    // name ends in _data supplies the rows for the slot with the same stem.
    void init();
    void cleanup();
    void bars_data();
    void bars();
    void awkwardSizes_data();
    void awkwardSizes();
    void clearAndRefill();
    void markText_data();
    void markText();
    void markFormatter();
    void seriesColour();
    void title();
    void marksHidden();
    void accessibility();
    void keysStepThroughTheBars_data();
    void keysStepThroughTheBars();
    void focusComesBackToTheBar();
    void toolTip_data();
    void toolTip();
    void seriesDeleted();
    void reservedPointsKeepBarsInPlace();
    void picturesFollowEveryChange();
};

void TestChart::init()
{
    // Expected texts such as 1234.5 need a point as decimal separator, whatever the machine is set
    // to. markText replaces this locale with that of its row.
    QLocale::setDefault(QLocale::c());
}

void TestChart::cleanup()
{
    QLocale::setDefault(QLocale::system());
    // A tip left over from one row of toolTip would disturb the row that requires no tip to be
    // visible.
    QToolTip::hideText();
}

void TestChart::bars_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::newRow("mixed signs") << QList<double>{1234.5, 0, -500, 42};
    QTest::newRow("twelve months") << twelveMonths();
    QTest::newRow("all positive") << QList<double>{1, 2, 3, 4, 5};
    QTest::newRow("all negative") << QList<double>{-1, -2.5, -3};
    // There is no spread of values to build a scale from, yet bars() still demands at least two
    // ticks with a positive step.
    QTest::newRow("all zero") << QList<double>(12, 0.0);
    QTest::newRow("single") << QList<double>{-7};
    QTest::newRow("equal neighbours") << QList<double>(12, 1234567.89);
    QTest::newRow("alternating") << QList<double>{-1234567.89, 1234567.89, -1234567.89, 1234567.89, -1234567.89,
                                                  1234567.89, -1234567.89, 1234567.89, -1234567.89, 1234567.89,
                                                  -1234567.89, 1234567.89};
    // The spread from -1.7e308 to 1.7e308 is 3.4e308, more than a double can hold, so a plain
    // subtraction of the extremes would give infinity.
    QTest::newRow("huge") << QList<double>{1e300, -1e300, 1.7e308, -1.7e308, 5};
    // 4.9e-324 is the smallest positive double. Beside 1e-12 it and the 1e-300 values have no
    // visible height, but they still need a bar on the correct side of the zero line.
    QTest::newRow("tiny") << QList<double>{1e-300, -1e-300, 4.9e-324, 1e-12};
    QTest::newRow("huge beside tiny") << QList<double>{1e15, 0.01, -0.01, 0};
    // Non-finite values stand at the ends and in the middle, so the finite ones must keep their
    // own indexes and a scale that ignores the rest.
    QTest::newRow("non-finite") << QList<double>{NaN, 5, Inf, -Inf, -3, NaN};
    QTest::newRow("only non-finite") << QList<double>{NaN, Inf};
}

// Every drawable bar: its colour, its side of the zero line, its end on the value scale,
// its mark beyond the arrow and inside the widget, no two marks overlapping.
void TestChart::bars()
{
    QFETCH(QList<double>, values);
    auto chart = formChart();
    BarSeries* series = chart->series(0);
    addMonths(series, values);
    QCOMPARE(series->count(), values.size());
    const QImage image = render(*chart);

    const QRectF plot = chart->plotRect();
    const QRectF widget(QPointF(0, 0), QSizeF(chart->size()));
    const double zero = chart->zeroLineY();
    // The spare pixel matters when no value is negative and the zero line lies on the bottom edge
    // of the plot.
    QVERIFY(zero >= plot.top() && zero <= plot.bottom() + 1);

    const QList<double> ticks = chart->valueTicks();
    QVERIFY(ticks.size() >= 2);
    const double step = ticks.at(1) - ticks.at(0);
    // Reduces the step to its leading factor between 1 and 10. A step of 200 has the floored
    // logarithm 2 and gives 200 / 100 = 2, which passes; 250 gives 2.5 and fails.
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step)));
    QVERIFY2(qFuzzyCompare(mantissa, 1.0) || qFuzzyCompare(mantissa, 2.0) || qFuzzyCompare(mantissa, 5.0),
             qPrintable(QString::number(step)));
    QVERIFY(ticks.contains(0.0));
    const double lo = ticks.first();
    const double hi = ticks.last();

    // Starts below any valid left edge so that the first bar passes. After that, left edges must
    // strictly increase with the index.
    double previousLeft = -1;
    QList<QRectF> marks;
    for (int i = 0; i < values.size(); ++i) {
        const double v = values.at(i);
        const QRectF bar = chart->barRect(0, i);
        const QRectF mark = chart->markRect(0, i);
        // Points that cannot be drawn still count in the series and keep their index, but have
        // neither bar nor mark.
        if (!std::isfinite(v)) {
            QVERIFY(bar.isNull());
            QVERIFY(mark.isNull());
            continue;
        }
        QVERIFY2(!bar.isNull(), qPrintable(QString::number(i)));
        QVERIFY(bar.left() > previousLeft);
        previousLeft = bar.left();
        QVERIFY(bar.left() >= plot.left() && bar.right() <= plot.right());
        QVERIFY(bar.top() >= plot.top() - 1 && bar.bottom() <= plot.bottom() + 1);

        // The scale is expected to stop at 1e300 in either direction, so 1.7e308 should end where
        // 1e300 does. Clamping also keeps the subtraction below finite.
        const double clamped = std::clamp(v, -1e300, 1e300);
        // Maps the value linearly with the highest tick at the top. With ticks from -500 to 1500,
        // the value 1000 lies (1500 - 1000) / 2000 = 0.25 of the plot height below the top.
        const double expectedEnd = plot.top() + (hi - clamped) / (hi - lo) * plot.height();
        if (v > 0) {
            QVERIFY(bar.bottom() <= zero && bar.top() < zero);
            // A bar may miss its exact end by 1.5 pixels through rounding. The second condition
            // admits values too small to see, such as 3.2 among millions: they get a bar one pixel
            // high, provided the true end is within two pixels of the zero line.
            QVERIFY2(std::abs(bar.top() - expectedEnd) <= 1.5 || (bar.height() == 1 && expectedEnd > zero - 2),
                     qPrintable(QStringLiteral("bar %1 top %2, expected %3").arg(i).arg(bar.top()).arg(expectedEnd)));
        } else if (v < 0) {
            QVERIFY(bar.top() >= zero);
            QVERIFY2(std::abs(bar.bottom() - expectedEnd) <= 1.5 || (bar.height() == 1 && expectedEnd < zero + 2),
                     qPrintable(QStringLiteral("bar %1 bottom %2, expected %3").arg(i).arg(bar.bottom()).arg(expectedEnd)));
        } else {
            QVERIFY(bar.height() <= 1);
        }
        // A zero value may have a bar without height, which leaves no interior to sample.
        if (bar.height() >= 1) {
            const QColor expected = toolkit::toQColor(v > 0 ? colors::Blue : colors::Red);
            QCOMPARE(colourInside(image, bar), expected);
        }

        QVERIFY(!mark.isNull());
        QVERIFY2(widget.contains(mark), qPrintable(QStringLiteral("mark %1 outside").arg(i)));
        // Marks sit beyond the end of their bar: above it for positive values, below it for
        // negative ones. Zero counts as positive here, so its mark is above the line.
        if (v >= 0)
            QVERIFY(mark.bottom() <= bar.top() - ArrowLength);
        else
            QVERIFY(mark.top() >= bar.bottom() + ArrowLength);
        // Compares with all earlier marks, not just the neighbour, because marks can be wider than
        // their slot. Marks that merely share an edge do not intersect.
        for (const QRectF& other : std::as_const(marks))
            QVERIFY2(!other.intersects(mark), qPrintable(QStringLiteral("mark %1 overlaps").arg(i)));
        marks.append(mark);
    }
    QVERIFY(lo <= 0 && hi >= 0);
}

void TestChart::awkwardSizes_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("empty") << QSize(0, 0);
    QTest::newRow("one pixel") << QSize(1, 1);
    QTest::newRow("narrow") << QSize(30, 364);
    QTest::newRow("flat") << QSize(590, 40);
    QTest::newRow("minimum") << QSize(160, 120);
    QTest::newRow("wide") << QSize(3000, 200);
}

// Too small for the marks: painting, hit tests and geometry still work and marks stay inside.
void TestChart::awkwardSizes()
{
    QFETCH(QSize, size);
    auto chart = formChart(size);
    addMonths(chart->series(0), twelveMonths());
    // Brings the series to fifteen points, so the small sizes also meet missing bars and a very
    // long negative one.
    addMonths(chart->series(0), {NaN, Inf, -1e308});
    render(*chart);
    const QRectF widget(QPointF(0, 0), QSizeF(chart->size()));
    for (int i = 0; i < chart->series(0)->count(); ++i) {
        const QRectF mark = chart->markRect(0, i);
        // A mark larger than the widget cannot fit inside it, so only marks that could fit are
        // held to the rule.
        if (!mark.isNull() && mark.width() <= widget.width() && mark.height() <= widget.height())
            QVERIFY(widget.contains(mark));
        // The result is ignored; the call only has to return. Points without a bar pass the centre
        // of a null rectangle.
        chart->pointAt(chart->barRect(0, i).center());
    }
}

// The query button clears the series and adds twelve bars on every press.
void TestChart::clearAndRefill()
{
    auto chart = formChart();
    BarSeries* series = chart->series(0);
    QSignalSpy changed(series, &BarSeries::changed);
    addMonths(series, twelveMonths());
    QCOMPARE(series->count(), 12);
    const QRectF first = chart->barRect(0, 0);
    QCOMPARE(colourInside(render(*chart), first), toolkit::toQColor(colors::Blue));

    // When this variable names a file, the rendered chart is saved there for viewing, and a failed
    // save fails the test.
    const QString picture = qEnvironmentVariable("VANTREL_CHART_PNG");
    if (!picture.isEmpty())
        QVERIFY(render(*chart).save(picture));

    // Drops the signals sent while adding, so that the count below is that of clear() alone: one
    // signal, however many points were removed.
    changed.clear();
    series->clear();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(series->count(), 0);
    QVERIFY(chart->barRect(0, 0).isNull());
    // The old position of the bar must lose its colour, which shows that the picture was redrawn
    // and not just the geometry reset.
    QVERIFY(colourInside(render(*chart), first) != toolkit::toQColor(colors::Blue));

    addMonths(series, twelveMonths());
    QCOMPARE(series->count(), 12);
    // Index 12 is one past the last point, and such an index yields a null rectangle. It would be
    // a real bar if clear() had left old points behind.
    QVERIFY(chart->barRect(0, 12).isNull());
    QCOMPARE(chart->barRect(0, 0), first);
    QCOMPARE(series->label(11), QStringLiteral("12月"));
    QCOMPARE(QAccessible::queryAccessibleInterface(chart.get())->childCount(), 12);
}

void TestChart::markText_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << "C" << 1234.5 << "1234.5";
    QTest::newRow("no grouping") << "C" << 1234567.89 << "1234567.89";
    QTest::newRow("negative") << "C" << -45000.0 << "-45000";
    QTest::newRow("zero") << "C" << 0.0 << "0";
    // The sum is stored as 0.30000000000000004. Rounded to 15 significant digits it reads 0.3.
    QTest::newRow("15 digits") << "C" << 0.1 + 0.2 << "0.3";
    // The amount has 16 significant digits, so rounding to 15 turns .57 into .6.
    QTest::newRow("cents of a large sum") << "C" << 12345678901234.57 << "12345678901234.6";
    QTest::newRow("exponent") << "C" << 1e20 << "1e+20";
    // The decimal separator follows the locale, but thousands are not grouped: 1234567,89 and not
    // 1.234.567,89.
    QTest::newRow("comma locale") << "de_DE" << 1234567.89 << "1234567,89";
    QTest::newRow("comma locale negative") << "de_DE" << -0.5 << "-0,5";
    QTest::newRow("Taiwan") << "zh_TW" << 1234.5 << "1234.5";
}

void TestChart::markText()
{
    QFETCH(QString, locale);
    QFETCH(double, value);
    QFETCH(QString, text);
    QLocale::setDefault(QLocale(locale));
    BarSeries series;
    series.add(value, QStringLiteral("03月"), colors::Blue);
    QCOMPARE(series.markText(0), text);
    QCOMPARE(series.toolTip(0), QStringLiteral("03月 ") + text);
}

void TestChart::markFormatter()
{
    auto chart = formChart();
    BarSeries* series = chart->series(0);
    addMonths(series, {1234.5, -2});
    // The formatter serves both the mark and the tool tip, so -2 becomes -2.00 in each.
    series->setMarkFormatter([](double v) { return QString::number(v, 'f', 2); });
    QCOMPARE(series->markText(0), QStringLiteral("1234.50"));
    QCOMPARE(series->toolTip(1), QStringLiteral("02月 -2.00"));
    // A formatter that throws while the chart paints falls back to the default text.
    series->setMarkFormatter([](double) -> QString { throw std::runtime_error("bad format"); });
    QCOMPARE(series->markText(0), QStringLiteral("1234.5"));
    render(*chart);
    // An empty function removes the formatter and brings back the default text.
    series->setMarkFormatter({});
    QCOMPARE(series->markText(1), QStringLiteral("-2"));
}

void TestChart::seriesColour()
{
    auto chart = formChart();
    BarSeries* series = chart->series(0);
    // Added without a colour, so this point follows the series colour even when that changes
    // later. The next point has its own colour and must keep it.
    series->add(10, QStringLiteral("01月"));
    series->add(20, QStringLiteral("02月"), colors::Blue);
    QCOMPARE(series->color(0), colors::Red);
    QCOMPARE(colourInside(render(*chart), chart->barRect(0, 0)), QColor(Qt::red));
    series->setSeriesColor(colors::Aqua);
    QCOMPARE(series->color(0), colors::Aqua);
    QCOMPARE(series->color(1), colors::Blue);
    const QImage image = render(*chart);
    QCOMPARE(colourInside(image, chart->barRect(0, 0)), toolkit::toQColor(colors::Aqua));
    QCOMPARE(colourInside(image, chart->barRect(0, 1)), QColor(Qt::blue));
}

// A single empty title line takes no room; real lines push the plot down.
void TestChart::title()
{
    auto chart = formChart();
    addMonths(chart->series(0), twelveMonths());
    const double emptyTop = chart->plotRect().top();
    chart->setTitle({});
    QCOMPARE(chart->plotRect().top(), emptyTop);
    chart->setTitle({QStringLiteral("收入費用分析")});
    const double oneLine = chart->plotRect().top();
    // Eight pixels is a lower bound well under the height of a text line, so the check does not
    // depend on the exact font.
    QVERIFY(oneLine > emptyTop + 8);
    chart->setTitle({QStringLiteral("收入費用分析"), QStringLiteral("2024")});
    QVERIFY(chart->plotRect().top() > oneLine + 8);
    render(*chart);
}

void TestChart::marksHidden()
{
    auto chart = formChart();
    addMonths(chart->series(0), {100, -100});
    const double withMarks = chart->barRect(0, 0).height();
    chart->series(0)->setMarksVisible(false);
    QVERIFY(chart->markRect(0, 0).isNull());
    // The room kept for marks goes back to the bars.
    QVERIFY(chart->barRect(0, 0).height() > withMarks);
    // Hit testing must still find the bar when its mark is gone.
    QCOMPARE(chart->pointAt(chart->barRect(0, 1).center()), 1);
}

void TestChart::accessibility()
{
    // Turns accessibility on without an assistive tool running, so that the chart reports to it
    // during the test.
    QAccessible::setActive(true);
    auto chart = formChart();
    addMonths(chart->series(0), {1234.5, 0, -45000});
    chart->show();
    QVERIFY(QTest::qWaitForWindowExposed(chart.get()));

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(chart.get());
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Chart);
    QCOMPARE(iface->childCount(), 3);
    const QStringList names = {QStringLiteral("01月"), QStringLiteral("02月"), QStringLiteral("03月")};
    const QStringList values = {QStringLiteral("1234.5"), QStringLiteral("0"), QStringLiteral("-45000")};
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface* bar = iface->child(i);
        QVERIFY(bar && bar->isValid());
        // The month once, the amount once.
        QCOMPARE(bar->text(QAccessible::Name), names.at(i));
        QCOMPARE(bar->text(QAccessible::Value), values.at(i));
        QCOMPARE(bar->text(QAccessible::Description), values.at(i));
        QCOMPARE(bar->parent(), iface);
        QCOMPARE(iface->indexOfChild(bar), i);
        QVERIFY(bar->state().focusable);
        QVERIFY(!bar->state().focused);
        // Its area is the bar as painted: not its mark, not its neighbours'; the zero month's is
        // the line on the zero line.
        QRect painted = chart->barRect(0, i).toAlignedRect();
        if (painted.height() == 0)
            painted.setHeight(1);
        QCOMPARE(bar->rect(), QRect(chart->mapToGlobal(painted.topLeft()), painted.size()));
        // Accessible rectangles and childAt use screen coordinates, while the chart answers in its
        // own, hence the mapping.
        const QPoint centre = chart->mapToGlobal(painted.center());
        QCOMPARE(iface->childAt(centre.x(), centre.y()), bar);
        const QPoint mark = chart->mapToGlobal(chart->markRect(0, i).center().toPoint());
        QVERIFY(!bar->rect().contains(mark));
        QCOMPARE(iface->childAt(mark.x(), mark.y()), nullptr);
        if (i > 0)
            QVERIFY(!bar->rect().intersects(iface->child(i - 1)->rect()));
    }

    // The pointer is used again after the points are gone. The interface has to stay allocated and
    // report itself invalid, since a client may still hold it.
    QAccessibleInterface* last = iface->child(2);
    chart->series(0)->clear();
    QCOMPARE(iface->childCount(), 0);
    QVERIFY(!last->isValid());
    QVERIFY(!iface->child(0));
    addMonths(chart->series(0), {5});
    QCOMPARE(iface->childCount(), 1);
    QCOMPARE(iface->child(0)->text(QAccessible::Value), QStringLiteral("5"));
}

void TestChart::keysStepThroughTheBars_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QList<int>>("current"); // after each key
    // The second column lists the expected index after each key, starting from -1, where no bar is
    // current. With twelve points the last index is 11.
    const int left = Qt::Key_Left, right = Qt::Key_Right, up = Qt::Key_Up, down = Qt::Key_Down;
    const int home = Qt::Key_Home, end = Qt::Key_End;
    QTest::newRow("Right from no bar: the first") << QList<int>{right, right, right} << QList<int>{0, 1, 2};
    QTest::newRow("Left from no bar: the last") << QList<int>{left, left} << QList<int>{11, 10};
    QTest::newRow("Down and Up as Right and Left") << QList<int>{down, down, up} << QList<int>{0, 1, 0};
    QTest::newRow("End, then Right stays") << QList<int>{end, right} << QList<int>{11, 11};
    QTest::newRow("Home, then Left stays") << QList<int>{end, home, left} << QList<int>{11, 0, 0};
}

// With the chart focused, the arrow keys, Home and End step through the bars; each step is heard
// once, as the bar with its month and amount, and a key that moves nothing says nothing.
void TestChart::keysStepThroughTheBars()
{
    QFETCH(QList<int>, keys);
    QFETCH(QList<int>, current);
    auto chart = formChart();
    chart->setFocusPolicy(Qt::TabFocus);
    addMonths(chart->series(0), twelveMonths());
    chart->show();
    QVERIFY(QTest::qWaitForWindowActive(chart.get()));
    chart->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(chart->hasFocus());
    // Lets pending focus events finish before recording starts, so that the chart's own focus is
    // not counted as a step.
    QCoreApplication::processEvents();
    QCOMPARE(chart->currentPoint(), -1);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(chart.get());

    fixture::AccessibleEvents heard;
    int before = -1;
    for (qsizetype k = 0; k < keys.size(); ++k) {
        heard.clear();
        QTest::keyClick(chart.get(), Qt::Key(keys.at(k)));
        const int now = current.at(k);
        QCOMPARE(chart->currentPoint(), now);
        const QList<fixture::AccessibleEvents::Event> focus = heard.of(QAccessible::Focus);
        // A key at either end leaves the index unchanged. Pressing Right on bar 11 gives 11 again
        // and must send no focus event.
        if (now == before) {
            QCOMPARE(focus.size(), 0);
        } else {
            QCOMPARE(focus.size(), 1);
            // The event is sent for the chart with the index of the bar as child, not for a
            // separate object.
            QCOMPARE(focus.at(0).object, chart.get());
            QCOMPARE(focus.at(0).child, now);
            QCOMPARE(focus.at(0).name, QStringLiteral("%1月").arg(now + 1, 2, 10, QLatin1Char('0')));
            QCOMPARE(focus.at(0).description, chart->series(0)->markText(now));
        }
        QCOMPARE(iface->focusChild(), iface->child(now));
        // Exactly one bar may be in the focused state, the same one that focusChild returns.
        for (int i = 0; i < iface->childCount(); ++i)
            QCOMPARE(iface->child(i)->state().focused, i == now);
        before = now;
    }
    // Keys with a modifier are not the chart's.
    heard.clear();
    QTest::keyClick(chart.get(), Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(chart->currentPoint(), before);
    QCOMPARE(heard.of(QAccessible::Focus).size(), 0);
    // New figures keep the bar while it is there; none leave nothing current.
    chart->series(0)->clear();
    QCOMPARE(chart->currentPoint(), -1);
    QCOMPARE(iface->focusChild(), nullptr);
    // With no points left, a key has nothing to move to and must not make index 0 current.
    QTest::keyClick(chart.get(), Qt::Key_Right);
    QCOMPARE(chart->currentPoint(), -1);
}

// Coming back to the chart, the bar the keys were on is heard after the chart itself.
void TestChart::focusComesBackToTheBar()
{
    QWidget window;
    auto* other = new QWidget(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    // Declared after the window, so on an early return the chart is destroyed first and removes
    // itself from its parent. In the other order the window would delete the chart and the
    // unique_ptr would delete it again.
    auto chart = formChart();
    // Done before show(), because a child added to a window that is already visible stays hidden
    // until shown itself.
    chart->setParent(&window);
    chart->setFocusPolicy(Qt::TabFocus);
    addMonths(chart->series(0), twelveMonths());
    window.resize(700, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    chart->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(chart->hasFocus());
    QTest::keyClick(chart.get(), Qt::Key_End);
    other->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(other->hasFocus());

    // Created only after the focus has moved away, so it records just the return to the chart.
    fixture::AccessibleEvents heard;
    chart->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(heard.focusNames().size() >= 2);
    // The wait above ends at two events. This pause gives a surplus third one time to arrive, so
    // that the exact comparison can catch it.
    QTest::qWait(50);
    QCOMPARE(heard.focusNames(), QStringList({QString(), QStringLiteral("12月")}));
    QCOMPARE(heard.of(QAccessible::Focus).at(1).child, 11);
    // Takes the chart back from the window, leaving the unique_ptr as its sole owner.
    chart->setParent(nullptr);
}

void TestChart::toolTip_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("index");
    QTest::newRow("positive bar") << "bar" << 0;
    QTest::newRow("negative bar") << "bar" << 2;
    QTest::newRow("flat bar") << "bar" << 1;
    QTest::newRow("mark") << "mark" << 2;
    QTest::newRow("nothing") << "none" << -1;
}

void TestChart::toolTip()
{
    QFETCH(QString, where);
    QFETCH(int, index);
    auto chart = formChart();
    addMonths(chart->series(0), {1234.5, 0, -45000});
    chart->show();
    QVERIFY(QTest::qWaitForWindowExposed(chart.get()));

    // Three pixels in from the bottom right corner, where neither bar nor mark is expected; the
    // row with index -1 keeps this position.
    QPoint pos(chart->width() - 3, chart->height() - 3);
    if (where == QLatin1String("bar"))
        pos = chart->barRect(0, index).center().toPoint();
    else if (where == QLatin1String("mark"))
        pos = chart->markRect(0, index).center().toPoint();
    QHelpEvent help(QEvent::ToolTip, pos, chart->mapToGlobal(pos));
    // sendEvent delivers at once, so the accepted state can be read straight afterwards. Over
    // nothing, the chart has to ignore the event.
    QApplication::sendEvent(chart.get(), &help);
    if (index < 0) {
        QVERIFY(!help.isAccepted());
        QVERIFY(!QToolTip::isVisible());
    } else {
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), chart->series(0)->toolTip(index));
    }
}

void TestChart::seriesDeleted()
{
    auto chart = formChart();
    addMonths(chart->series(0), twelveMonths());
    auto* other = new BarSeries(chart.get());
    chart->addSeries(other);
    other->add(5, QStringLiteral("x"), colors::Blue);
    QCOMPARE(chart->seriesCount(), 2);
    QVERIFY(!chart->barRect(1, 0).isNull());
    // The series is deleted directly, without telling the chart first. The chart must drop it by
    // itself, and the second series then moves from index 1 to 0.
    delete chart->series(0);
    QCOMPARE(chart->seriesCount(), 1);
    QCOMPARE(chart->series(0), other);
    QVERIFY(chart->barRect(1, 0).isNull());
    render(*chart);
}

// Room for twelve: the first bars of a series filling up stand where they will stay.
void TestChart::reservedPointsKeepBarsInPlace()
{
    auto chart = formChart();
    BarSeries* series = chart->series(0);
    const QList<double> same(12, 500.0); // one scale whatever the count
    addMonths(series, same.mid(0, 3));
    const QRectF third = chart->barRect(0, 2);
    QCOMPARE(chart->reservedPoints(), 0);
    chart->setReservedPoints(12);
    const QRectF reserved = chart->barRect(0, 2);
    // The third slot begins at 2/3 of the plot width with three slots, but at 2/12 with twelve.
    QVERIFY(reserved.left() < third.left()); // twelve slots are narrower than three
    series->clear();
    addMonths(series, same);
    QCOMPARE(chart->barRect(0, 2), reserved);
    // The bottom labels and their ticks are there for the points only.
    series->clear();
    addMonths(series, same.mid(0, 1));
    const QImage image = render(*chart);
    const QRectF plot = chart->plotRect();
    const double slot = plot.width() / 12;
    // Three pixels below the plot is where the ticks of the bottom axis are drawn. The centre of
    // the first slot must be dark there, and that of the sixth, which has no point, must stay
    // light.
    const int y = int(plot.bottom()) + 3;
    QVERIFY(image.pixelColor(int(std::lround(plot.left() + slot * 0.5)), y).lightness() < 200);
    QVERIFY(image.pixelColor(int(std::lround(plot.left() + slot * 5.5)), y).lightness() >= 200);
}

// What the chart keeps drawn between paints follows every change: data, size, background, wall,
// font, colours.
void TestChart::picturesFollowEveryChange()
{
    auto chart = formChart();
    BarSeries* series = chart->series(0);
    addMonths(series, twelveMonths());
    const QImage first = render(*chart);
    QCOMPARE(render(*chart), first); // drawn again from what it keeps: the same picture

    // Data: the same count, other values.
    QList<double> other = twelveMonths();
    // Flips the signs and halves the sizes, so the first bar turns from blue to red while the
    // number of points stays at twelve.
    for (double& v : other)
        v = -v / 2;
    series->clear();
    addMonths(series, other);
    const QImage changed = render(*chart);
    QVERIFY(changed != first);
    QCOMPARE(colourInside(changed, chart->barRect(0, 0)), toolkit::toQColor(colors::Red));

    // Size: the background fills the new size, the bars are laid out for it.
    chart->resize(800, 500);
    const QImage bigger = render(*chart);
    QCOMPARE(bigger.size(), QSize(800, 500));
    // Both pixels are five in from the right and bottom edges of their image, 800 - 795 and 590 -
    // 585, so a background stretched to the new size shows the same colour in both.
    QCOMPARE(bigger.pixelColor(795, 495), first.pixelColor(585, 359));
    // Beyond the old width of 590, so a layout kept from before the resize cannot pass.
    QVERIFY(chart->barRect(0, 11).right() > 600);
    chart->resize(590, 364);

    // Background and wall.
    const QColor corner = render(*chart).pixelColor(1, 1);
    chart->setGradientVisible(false);
    QCOMPARE(render(*chart).pixelColor(1, chart->height() - 2), chart->palette().window().color());
    chart->setGradientVisible(true);
    QCOMPARE(render(*chart).pixelColor(1, 1), corner);
    const QPoint inWall = (chart->plotRect().topLeft() + QPointF(3, 3)).toPoint();
    // While the brush is clear the wall colour has no effect, so the brush must be switched on for
    // Aqua to show.
    chart->setBackWallBrushClear(false);
    chart->setBackWallColor(colors::Aqua);
    QCOMPARE(render(*chart).pixelColor(inWall), toolkit::toQColor(colors::Aqua));
    chart->setBackWallBrushClear(true);
    QVERIFY(render(*chart).pixelColor(inWall) != toolkit::toQColor(colors::Aqua));

    // Font: the texts are laid out again in it.
    const double markWidth = chart->markRect(0, 0).width();
    QFont big = chart->font();
    big.setPixelSize(22);
    chart->setFont(big);
    QVERIFY(chart->plotRect().left() > 0);
    QVERIFY(chart->markRect(0, 0).height() >= QFontMetrics(big).height());
    // Requires the mark to widen with the font. If width grows with pixel size, this holds as long
    // as the earlier font was under about 14.7 pixels, since 22 / 1.5 = 14.7.
    QVERIFY(chart->markRect(0, 0).width() > markWidth * 1.5);

    // A bar's colour.
    series->setSeriesColor(colors::Aqua);
    series->clear();
    // Added without a colour, so it has to appear in the series colour set above.
    series->add(5, QStringLiteral("01月"));
    QCOMPARE(colourInside(render(*chart), chart->barRect(0, 0)), toolkit::toQColor(colors::Aqua));
}

// The class uses Q_OBJECT inside a .cpp file, so the moc include after this line is needed for its
// meta-object code to be compiled.
FIXTURE_TEST_MAIN(TestChart)
#include "tst_chart.moc"
