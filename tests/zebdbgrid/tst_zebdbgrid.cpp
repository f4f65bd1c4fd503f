/*
 * Checks the striped grid by the pixels it paints and by what its draw events can read. Shown
 * builds a visible grid over monthTable() with the same settings for the striped grid and its base
 * class, and turns a visible row and column into a point or rectangle of the picture. Two kinds of
 * picture are used: grab() renders the widget afresh, while onScreen() takes what has already been
 * painted and so shows whether a repaint took place. Tests that use onScreen() wait until the
 * window is exposed.
 */
#include <QApplication>

#include "controls/zebdbgrid.h"
#include "tests/fixture/Fixture.h"
#include "toolkit/db/ClientDataSet.h"
#include "toolkit/db/DataSource.h"
#include "toolkit/widgets/GridColumn.h"

#include <QHeaderView>
#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <memory>

using toolkit::ClientDataSet;
using toolkit::DataSource;
using toolkit::DBGrid;
using toolkit::FieldType;
using toolkit::TColor;
using toolkit::toQColor;
namespace colors = toolkit::colors;

namespace {

// A text and stripe colour far from the yellow, white and black of the normal picture, so its
// pixels can be recognised.
constexpr TColor Red = colors::Red;

// The month table: MM "01".., RAMT.
std::unique_ptr<ClientDataSet> monthTable(int rows)
{
    auto ds = std::make_unique<ClientDataSet>();
    ds->addFieldDef(QStringLiteral("MM"), FieldType::String, 2);
    ds->addFieldDef(QStringLiteral("RAMT"), FieldType::Float);
    ds->createDataSet();
    for (int i = 1; i <= rows; ++i) {
        ds->append();
        // Pads to two digits, so month 1 is "01" and sorting the texts gives the order of the
        // months.
        ds->field(0)->setAsString(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
        // Multiples of a quarter are exact in binary, so a later comparison with 5 * 100.25 needs
        // no tolerance.
        ds->field(1)->setAsFloat(i * 100.25);
        ds->post();
    }
    ds->first();
    return ds;
}

// A grid set up as the analysis form sets its month grid; zebra as asked.
template <typename Grid>
void formSettings(Grid& g, bool zebra)
{
    g.setColor(colors::LightYellow);
    g.setFixedColor(colors::LightYellow);
    g.setFlat(true);
    // The base grid has no zebra setters. The branch is dropped at compile time for it, which an
    // ordinary if would not do.
    if constexpr (std::is_same_v<Grid, Tzebdbgrid>) {
        g.setZebra(zebra);
        g.setZebraColor(colors::White);
        g.setZebraFontColor(colors::WindowText);
    }
}

// Works for both grid types, so that they can be compared under equal conditions. The grid reads
// from source, and source from table, so they must outlive it.
template <typename Grid>
struct Shown {
    std::unique_ptr<ClientDataSet> table;
    DataSource source;
    std::unique_ptr<Grid> grid = std::make_unique<Grid>();

    Shown(int rows, QSize size, bool zebra = true) : table(monthTable(rows))
    {
        source.setDataSet(table.get());
        grid->setDataSource(&source);
        // The settings and titles come after the data source, because the columns are addressed by
        // index and have to exist by then.
        formSettings(*grid, zebra);
        grid->column(0)->setTitle(QStringLiteral("月"));
        grid->column(1)->setTitle(QStringLiteral("收支金額"));
        // The month grid's widths, wide enough to sample a cell's background clear of its text.
        grid->column(0)->setWidth(34);
        grid->column(1)->setWidth(118);
        grid->resize(size);
        grid->show();
    }
    // Removes the grid first, while the source and table it is connected to still exist.
    ~Shown() { grid.reset(); }

    // What is on the screen: the backing store, not a fresh rendering.
    QImage onScreen()
    {
        // Lets waiting paint events run before the picture is taken.
        QCoreApplication::processEvents();
        return grid->screen()->grabWindow(grid->winId()).toImage();
    }
    // A point in the background of a data cell, clear of its text and of any focus rectangle.
    QPoint background(int visibleRow, int col = 0)
    {
        // Visible row 0 is whatever record is at the top: after scrolling down by one, it is
        // record 1.
        const int row = grid->rowAt(0) + visibleRow;
        // The point lies on the side away from the text: 4 pixels from the left edge for
        // right-aligned amounts, 5 from the right edge otherwise. For the month column, 34 wide,
        // that is 29 pixels in.
        const bool textRight = grid->column(col)->alignment() & Qt::AlignRight;
        const int x = textRight ? grid->columnViewportPosition(col) + 4
                                : grid->columnViewportPosition(col) + grid->columnWidth(col) - 5;
        const QPoint p(x, grid->rowViewportPosition(row) + grid->rowHeight(row) / 2);
        // The pictures cover the whole grid with its headers, while cell positions count from the
        // viewport, so the point has to be shifted.
        return grid->viewport()->mapTo(grid.get(), p);
    }
    QRect cell(int visibleRow, int col)
    {
        const int row = grid->rowAt(0) + visibleRow;
        const QRect r(grid->columnViewportPosition(col), grid->rowViewportPosition(row), grid->columnWidth(col),
                      grid->rowHeight(row));
        return r.translated(grid->viewport()->mapTo(grid.get(), QPoint(0, 0)));
    }
};

// Pixels of a text colour: strongly coloured, unlike the black text and the pale backgrounds.
int pixelsLike(const QImage& image, const QRect& r, const QColor& c)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor p = image.pixelColor(x, y);
            // Each channel may be off by less than 60, so slightly blended pixels at the edges of
            // letters count as well.
            if (qAbs(p.red() - c.red()) < 60 && qAbs(p.green() - c.green()) < 60 && qAbs(p.blue() - c.blue()) < 60)
                ++n;
        }
    return n;
}

QColor lightYellow() { return toQColor(colors::LightYellow); }
QColor white() { return toQColor(colors::White); }

} // namespace

class TestZebDBGrid : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void valuesAfterConstruction();
    void stripesByVisibleRow_data();
    void stripesByVisibleRow();
    void stripesStayWhenScrolling();
    void currentCell_data();
    void currentCell();
    void settersRepaintAtOnce_data();
    void settersRepaintAtOnce();
    void zebraFontColorOnStripedRows();
    void fixedCellsAsTheBaseGrid_data();
    void fixedCellsAsTheBaseGrid();
    void drawEventsReadThePaintedRow_data();
    void drawEventsReadThePaintedRow();
};

void TestZebDBGrid::valuesAfterConstruction()
{
    Tzebdbgrid g;
    QCOMPARE(g.zebra(), false);
    QCOMPARE(g.zebraColor(), TColor(0x00FFFF00));
    QCOMPARE(g.zebraFontColor(), TColor{0xFF000008});
    // The same through the properties a form design sets.
    QCOMPARE(g.property("Zebra").toBool(), false);
    // QObject::property() finds a property by its exact name, so the capitals matter to a form
    // design.
    QCOMPARE(g.property("ZebraColor").toUInt(), 0x00FFFF00u);
    // setProperty() returns true only for a declared property. The value equals Red, which shows
    // that red is in the lowest byte of a TColor.
    QVERIFY(g.setProperty("ZebraFontColor", 0x000000FFu));
    QCOMPARE(g.zebraFontColor(), Red);
    QVERIFY(g.setProperty("Zebra", true));
    QVERIFY(g.zebra());
}

void TestZebDBGrid::stripesByVisibleRow_data()
{
    QTest::addColumn<bool>("zebra");
    QTest::newRow("striped") << true;
    QTest::newRow("plain") << false;
}

void TestZebDBGrid::stripesByVisibleRow()
{
    QFETCH(bool, zebra);
    Shown<Tzebdbgrid> s(12, QSize(176, 364), zebra);
    s.table->setRecNo(11); // the current row is not among the rows checked
    const QImage shot = s.grid->grab().toImage();
    for (int row = 0; row < 11; ++row) {
        // Counted from zero, odd visible rows are white and even ones light yellow; without zebra
        // all are light yellow.
        const QColor expected = zebra && row % 2 ? white() : lightYellow();
        QCOMPARE(shot.pixelColor(s.background(row, 0)), expected);
        QCOMPARE(shot.pixelColor(s.background(row, 1)), expected);
    }
}

void TestZebDBGrid::stripesStayWhenScrolling()
{
    Shown<Tzebdbgrid> s(40, QSize(176, 200));
    s.table->setRecNo(0);
    QVERIFY(QTest::qWaitForWindowExposed(s.grid.get()));
    QImage before = s.onScreen();
    QCOMPARE(before.pixelColor(s.background(1)), white()); // record 1
    QCOMPARE(before.pixelColor(s.background(2)), lightYellow()); // record 2

    // The stripes belong to the position on screen and not to the record. Record 1 was white and
    // has to turn yellow one row higher, so merely moving the old pixels up would give the wrong
    // colours.
    s.grid->verticalScrollBar()->setValue(1);
    QCOMPARE(s.grid->rowAt(0), 1);
    const QImage after = s.onScreen();
    // Record 1 is now the first visible row: light yellow; record 2 below it white.
    QCOMPARE(after.pixelColor(s.background(0)), lightYellow());
    QCOMPARE(after.pixelColor(s.background(1)), white());
    QCOMPARE(after.pixelColor(s.background(2)), lightYellow());
    // The rows scrolled into view at the bottom follow the same pattern.
    const int last = s.grid->viewport()->height() / s.grid->rowHeight(0) - 1;
    // The last row that fits completely. For example, 190 pixels of height with rows of 20 give 9
    // - 1 = 8, an even row and therefore yellow.
    QCOMPARE(after.pixelColor(s.background(last)), last % 2 ? white() : lightYellow());
}

void TestZebDBGrid::currentCell_data()
{
    QTest::addColumn<bool>("zebra");
    QTest::addColumn<int>("current");
    QTest::addColumn<QColor>("expected");
    // Only the grid without zebra shows the highlight; with zebra on, the current cell keeps the
    // colour of its row.
    QTest::newRow("zebra off: highlight") << false << 1 << toQColor(colors::Highlight);
    QTest::newRow("zebra on, odd row keeps white") << true << 1 << white();
    QTest::newRow("zebra on, even row keeps yellow") << true << 2 << lightYellow();
}

void TestZebDBGrid::currentCell()
{
    QFETCH(bool, zebra);
    QFETCH(int, current);
    QFETCH(QColor, expected);
    Shown<Tzebdbgrid> s(12, QSize(176, 364), zebra);
    // The window is made active and the grid focused before the picture is taken, so the current
    // cell is drawn as it is while somebody works in the grid.
    s.grid->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(s.grid.get()));
    s.grid->setFocus();
    QVERIFY(s.grid->hasFocus());
    s.table->setRecNo(current);
    const QImage shot = s.grid->grab().toImage();
    QCOMPARE(shot.pixelColor(s.background(current, 0)), expected);
    // The other column of the current row is not selected: row colours in both modes.
    const QColor rowColour = zebra && current % 2 ? white() : lightYellow();
    QCOMPARE(shot.pixelColor(s.background(current, 1)), rowColour);
}

void TestZebDBGrid::settersRepaintAtOnce_data()
{
    QTest::addColumn<QString>("setter");
    QTest::addColumn<QColor>("expectedOddRow");
    QTest::newRow("ZebraColor") << "ZebraColor" << toQColor(Red);
    QTest::newRow("Zebra off") << "Zebra" << lightYellow();
}

void TestZebDBGrid::settersRepaintAtOnce()
{
    QFETCH(QString, setter);
    QFETCH(QColor, expectedOddRow);
    Shown<Tzebdbgrid> s(12, QSize(176, 364));
    s.table->setRecNo(11);
    QVERIFY(QTest::qWaitForWindowExposed(s.grid.get()));
    // Confirms the starting colour on screen, so the change seen later comes from the setter.
    QCOMPARE(s.onScreen().pixelColor(s.background(1)), white());
    if (setter == QLatin1String("ZebraColor"))
        s.grid->setZebraColor(Red);
    else
        s.grid->setZebra(false);
    // Nothing else happens to the grid: the setter alone brings the new colours on screen.
    QTRY_COMPARE(s.onScreen().pixelColor(s.background(1)), expectedOddRow);
}

void TestZebDBGrid::zebraFontColorOnStripedRows()
{
    Shown<Tzebdbgrid> s(12, QSize(176, 364));
    s.table->setRecNo(11);
    QFont big = s.grid->font();
    // Large bold letters have strokes thick enough to hold many pixels in the full text colour.
    big.setPixelSize(18);
    big.setBold(true);
    s.grid->setFont(big);
    QVERIFY(QTest::qWaitForWindowExposed(s.grid.get()));
    // Gets the repainting for the new font done first, so red on the screen can be put down to the
    // colour setter alone.
    s.onScreen();
    s.grid->setZebraFontColor(Red);
    QImage shot;
    // The comma expression takes a new picture at every try and leaves the successful one in shot
    // for the checks below. Rows 1 and 3 are striped and must have red text, rows 0 and 2 none.
    QTRY_VERIFY((shot = s.onScreen(), pixelsLike(shot, s.cell(1, 1), toQColor(Red)) > 10));
    QCOMPARE(pixelsLike(shot, s.cell(0, 1), toQColor(Red)), 0);
    QVERIFY(pixelsLike(shot, s.cell(3, 0), toQColor(Red)) > 10);
    QCOMPARE(pixelsLike(shot, s.cell(2, 0), toQColor(Red)), 0);
}

void TestZebDBGrid::fixedCellsAsTheBaseGrid_data()
{
    QTest::addColumn<bool>("flat");
    // Carried as a plain int, a type the test data can store without registration, and turned back
    // into options in the test.
    QTest::addColumn<int>("options");
    QTest::newRow("flat") << true << int(DBGrid::defaultOptions());
    QTest::newRow("3-D") << false << int(DBGrid::defaultOptions());
    QTest::newRow("3-D without lines") << false << int(DBGrid::defaultOptions() & ~(DBGrid::RowLines | DBGrid::ColLines));
}

void TestZebDBGrid::fixedCellsAsTheBaseGrid()
{
    QFETCH(bool, flat);
    QFETCH(int, options);
    Shown<Tzebdbgrid> striped(12, QSize(176, 364));
    Shown<DBGrid> plain(12, QSize(176, 364));
    // The cast gives both list entries the same pointer type. Both grids get the same record, so
    // the mark of the current row is in the same place in both pictures.
    for (DBGrid* g : {static_cast<DBGrid*>(striped.grid.get()), plain.grid.get()}) {
        g->setFlat(flat);
        g->setOptions(DBGrid::Options(options));
        g->dataSet()->setRecNo(4);
    }
    const QImage a = striped.grid->grab().toImage();
    const QImage b = plain.grid->grab().toImage();
    const QHeaderView* titles = plain.grid->horizontalHeader();
    const QHeaderView* indicator = plain.grid->verticalHeader();
    QCOMPARE(striped.grid->horizontalHeader()->geometry(), titles->geometry());
    QCOMPARE(striped.grid->verticalHeader()->geometry(), indicator->geometry());
    // Title row (with the corner) and indicator column, pixel for pixel.
    const QRect top(0, 0, plain.grid->width(), titles->geometry().bottom() + 1);
    // Both rectangles start at the grid's corner, so right() + 1 and bottom() + 1 are their full
    // width and height.
    const QRect left(0, 0, indicator->geometry().right() + 1, plain.grid->height());
    QCOMPARE(a.copy(top), b.copy(top));
    QCOMPARE(a.copy(left), b.copy(left));
    // While the data cells differ: the stripes.
    QVERIFY(a != b);
}

void TestZebDBGrid::drawEventsReadThePaintedRow_data()
{
    QTest::addColumn<bool>("zebra");
    QTest::newRow("striped") << true;
    QTest::newRow("plain") << false;
}

// A draw handler reading a column's field gets the month being painted, and the cursor's month
// once painting is over.
void TestZebDBGrid::drawEventsReadThePaintedRow()
{
    QFETCH(bool, zebra);
    Shown<Tzebdbgrid> s(12, QSize(176, 364), zebra);
    // The cursor is put on month 05, in the middle. A handler that read the cursor's record
    // instead of the painted one would collect "05" again and again.
    s.table->setRecNo(4);
    QStringList months;
    QStringList dataCellMonths;
    connect(s.grid.get(), &DBGrid::drawColumnCell, this,
            [&](QPainter&, const QRect&, int dataCol, toolkit::GridColumn* column, DBGrid::DrawState) {
                // The event comes for every cell, so one column is picked to get each month once.
                if (dataCol == 0)
                    months << column->field()->asString();
            });
    connect(s.grid.get(), &DBGrid::drawDataCell, this,
            [&](QPainter&, const QRect&, toolkit::Field* field, DBGrid::DrawState) {
                // Taken while the amount is painted, but reading the month through the table: the
                // whole record has to follow the painted row, not just the field handed over.
                if (field->index() == 1)
                    dataCellMonths << s.table->fieldByName(QStringLiteral("MM"))->asString();
            });
    s.grid->grab();
    QStringList expected;
    for (int m = 1; m <= 12; ++m)
        expected << QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
    // Sorting leaves the order of painting open. The comparison still demands each of the twelve
    // months exactly once.
    months.sort();
    dataCellMonths.sort();
    QCOMPARE(months, expected);
    QCOMPARE(dataCellMonths, expected);
    QCOMPARE(s.table->fieldByName(QStringLiteral("MM"))->asString(), QStringLiteral("05"));
    QCOMPARE(s.table->fieldByName(QStringLiteral("RAMT"))->asFloat(), 5 * 100.25);
}

FIXTURE_TEST_MAIN(TestZebDBGrid)
#include "tst_zebdbgrid.moc"
