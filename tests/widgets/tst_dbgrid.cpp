/*
 * Drives a data-bound grid from both sides: keys, clicks and accessibility calls on the grid must
 * move the dataset's cursor, and changes to the dataset, its fields or the source between them
 * must show in the grid. Most tests start from a Bound, which fills a table through makeTable and
 * links it through a DataSource to a shown grid. Results are judged by what comes out: record
 * numbers, geometry, pixels of a grabbed image, paint regions, tooltips and accessibility events.
 * No table or grid is shared between tests, so a test can run alone. Record and row numbers count
 * from 0 throughout.
 */
#include <QAccessible>
#include <QApplication>

#include "tests/fixture/Accessible.h"
#include "tests/fixture/Fixture.h"
#include "tests/fixture/ModelTester.h"
#include "tests/fixture/ToolTips.h"
#include "toolkit/db/ClientDataSet.h"
#include "toolkit/db/DataSource.h"
#include "toolkit/db/Format.h"
#include "toolkit/widgets/DBGrid.h"
#include "toolkit/widgets/GridColumn.h"

#include <QAbstractButton>
#include <QDate>
#include <QHash>
#include <QHeaderView>
#include <QPaintEvent>
#include <QPointer>
#include <QRegion>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QTest>

#include <memory>

using toolkit::ClientDataSet;
using toolkit::DataSource;
using toolkit::DBGrid;
using toolkit::FieldType;
using toolkit::GridColumn;
using toolkit::toQColor;
namespace colors = toolkit::colors;

namespace {

// The regions widgets were asked to paint, while one of these lives.
class PaintRegions : public QObject {
public:
    // Qt drops an event filter when the filter object is destroyed, so recording ends with this
    // object and nothing has to be removed by hand.
    explicit PaintRegions(const QList<QWidget*>& widgets)
    {
        for (QWidget* w : widgets) {
            w->installEventFilter(this);
            m_widgets << w;
        }
    }
    // The region is in the widget's own coordinates, as paint events give it; a widget that has
    // not painted since the last clear gives an empty region.
    QRegion of(QWidget* w) const { return m_regions.value(w); }
    void clear() { m_regions.clear(); }

protected:
    // Regions are added up, so several paint events between two calls of clear count as their
    // union. A test has to let pending events run before it reads the result, because update
    // requests are painted later from the event loop.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            m_regions[static_cast<QWidget*>(watched)] += static_cast<QPaintEvent*>(e)->region();
        // False passes the event on, so the widget still paints itself; true would swallow it.
        return false;
    }

private:
    QList<QPointer<QWidget>> m_widgets;
    QHash<QWidget*, QRegion> m_regions;
};

// An in-memory table CODE (text), AMOUNT (float) with rows C000, C001, …
std::unique_ptr<ClientDataSet> makeTable(int rows)
{
    auto ds = std::make_unique<ClientDataSet>();
    // The tester walks the whole model after every row added: a large table is watched once it
    // is filled.
    const bool watchFilling = rows <= 1000;
    if (watchFilling)
        fixture::watchAsModel(ds.get());
    ds->setObjectName(QStringLiteral("Table"));
    ds->addFieldDef(QStringLiteral("CODE"), FieldType::String, 10);
    ds->addFieldDef(QStringLiteral("AMOUNT"), FieldType::Float);
    // The fields are made from the definitions, so these have to be added before this call.
    ds->createDataSet();
    for (int i = 0; i < rows; ++i) {
        ds->append();
        // Three digits are a minimum, not a limit: record 7 gets C007 and record 1234 gets C1234.
        ds->field(0)->setAsString(QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0')));
        // Tests count on this factor: record 3 holds 4.5 and record 4 holds 6.
        ds->field(1)->setAsFloat(i * 1.5);
        ds->post();
    }
    if (!watchFilling)
        fixture::watchAsModel(ds.get());
    // Appending leaves the cursor on the last record. Tests rely on starting at record 0.
    ds->first();
    return ds;
}

// Owns a table, a source and a grid bound together. Members are destroyed in reverse order of
// declaration, so the order here matters: the table has to outlive the source, and both have to
// outlive the grid. A test may reset the table or the source early to see how the grid copes with
// the loss.
struct Bound {
    std::unique_ptr<ClientDataSet> table;
    std::unique_ptr<DataSource> source = std::make_unique<DataSource>();
    std::unique_ptr<DBGrid> grid = std::make_unique<DBGrid>();

    // The grid is shown but not waited for. Tests that depend on the window being exposed or
    // active wait for that themselves.
    explicit Bound(int rows, QSize size = QSize(300, 200)) : table(makeTable(rows))
    {
        // The grid's models: the dataset (makeTable watches it) and its indicator column's rows.
        fixture::watchAsModel(grid->verticalHeader()->model());
        // The source gets its dataset before the grid gets the source, so the grid meets an open,
        // filled table. The other orders are left to the tests that repoint the source or close
        // the table.
        source->setDataSet(table.get());
        grid->setDataSource(source.get());
        grid->resize(size);
        grid->show();
    }
    ~Bound()
    {
        grid.reset(); // the grid goes first, as a form's children do
    }
};

// Where a data cell lies in the grid widget.
QRect cellInGrid(DBGrid& g, int row, int col)
{
    // The view gives positions relative to its viewport, while an image grabbed from the grid also
    // contains the frame and both headers. The translation makes the rectangle fit such an image.
    const QRect r(g.columnViewportPosition(col), g.rowViewportPosition(row), g.columnWidth(col), g.rowHeight(row));
    return r.translated(g.viewport()->mapTo(&g, QPoint(0, 0)));
}

// The whole row has to be in view. With a viewport 160 high and rows of 20, a row at 140 passes,
// while one at 141 is cut at the bottom and fails.
bool rowVisible(DBGrid& g, int row)
{
    const int y = g.rowViewportPosition(row);
    return y >= 0 && y + g.rowHeight(row) <= g.viewport()->height();
}

// Pixels darker than this are the indicator's mark or text.
int darkPixels(const QImage& image, const QRect& r)
{
    // QRect's right and bottom are the last pixels inside the rectangle, hence the inclusive
    // loops. The rectangle has to lie within the image.
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 80)
                ++n;
    return n;
}

// One row of every kind of value a grid shows, on rows 0 and 1 (row 0 stays current).
std::unique_ptr<ClientDataSet> valueTable(FieldType type, const QVariant& value)
{
    auto ds = std::make_unique<ClientDataSet>();
    fixture::watchAsModel(ds.get());
    // Text gets a size of 60 characters, enough for the longest sample; the other types are
    // defined without a size.
    ds->addFieldDef(QStringLiteral("VALUE"), type, type == FieldType::String ? 60 : 0);
    ds->createDataSet();
    for (int i = 0; i < 2; ++i) {
        ds->append();
        ds->field(0)->setValue(value);
        ds->post();
    }
    // With the cursor on record 0, the same value on record 1 can be examined without the current
    // row's look getting in the way.
    ds->first();
    return ds;
}

// The grid as it would look if the cell at row, col showed exactly text: the shot with the
// cell's inside painted again the default way.
QImage withCellText(DBGrid& g, const QImage& shot, int row, int col, const QString& text)
{
    // QImage shares its data until written to, so painting on the copy leaves the caller's shot as
    // it was.
    QImage out = shot;
    QRect inner = cellInGrid(g, row, col);
    // A grid line takes the last pixel column of the cell. It is left out here so that the fill
    // below does not erase it and make the images differ for the wrong reason.
    if (g.options() & DBGrid::ColLines)
        inner.setRight(inner.right() - 1);
    if (g.options() & DBGrid::RowLines)
        inner.setBottom(inner.bottom() - 1);
    QPainter p(&out);
    p.fillRect(inner, toQColor(g.column(col)->color()));
    // Text wider than the cell would otherwise run into the neighbouring cells, and the comparison
    // would fail outside the cell under test.
    p.setClipRect(inner);
    p.setFont(g.column(col)->font());
    p.setPen(toQColor(g.column(col)->fontColor()));
    const Qt::Alignment align = g.column(col)->alignment() & Qt::AlignHorizontal_Mask;
    // The 2 pixel margins, the vertical centring and the single line have to match the grid's own
    // painting exactly, since callers compare whole images for equality. If the grid's text layout
    // changes, this line has to change with it.
    p.drawText(inner.adjusted(2, 0, -2, 0), int(align | Qt::AlignVCenter | Qt::TextSingleLine), text);
    return out;
}

} // namespace

// Qt Test runs the private slots as tests in the order declared. A slot whose name ends in _data
// is not a test: it is called first to fill the rows that the slot without the suffix then fetches
// one at a time.
class TestDBGrid : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void gridMovesCursor_data();
    void gridMovesCursor();
    void clickMovesCursor();
    void cursorMovesGrid_data();
    void cursorMovesGrid();
    void repointedSource();
    void columnsFromFields();
    void retitleSurvivesReopen();
    void dataSetCloseOpen();
    void dataSetDestroyed();
    void dataSourceDestroyed();
    void headersFollowOptions_data();
    void headersFollowOptions();
    void indicatorMarksCurrentRow();
    void highlightRule_data();
    void highlightRule();
    void drawEventsSeePaintedRecord();
    void drawEventsCannotWriteAnotherRecord();
    void largeDataSetScrollsToEnd();
    void valuesNeverShowCut_data();
    void valuesNeverShowCut();
    void longTitlesAreElided();
    void screenReaderHearsWhatIsPainted();
    void screenReaderFollowsTheShape();
    void focusIsHeardOnlyWhereTheKeysAre();
    void changedValuesAreHeardAsValues();
    void changesRepaintTheirRowsOnly();
    void nothingKeptPerRecord();
};

void TestDBGrid::gridMovesCursor_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("expected"); // -1: somewhere below start

    QTest::newRow("down") << 0 << int(Qt::Key_Down) << int(Qt::NoModifier) << 1;
    QTest::newRow("up") << 5 << int(Qt::Key_Up) << int(Qt::NoModifier) << 4;
    QTest::newRow("up at the top stays") << 0 << int(Qt::Key_Up) << int(Qt::NoModifier) << 0;
    // The test binds 100 records, so the last one is 99.
    QTest::newRow("ctrl+end") << 0 << int(Qt::Key_End) << int(Qt::ControlModifier) << 99;
    QTest::newRow("ctrl+home") << 60 << int(Qt::Key_Home) << int(Qt::ControlModifier) << 0;
    // How far a page goes depends on the row height and so on the font; no fixed record can be
    // expected.
    QTest::newRow("page down") << 0 << int(Qt::Key_PageDown) << int(Qt::NoModifier) << -1;
}

void TestDBGrid::gridMovesCursor()
{
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, expected);
    Bound b(100);
    // Placing the cursor through the dataset also checks the opposite direction, because the grid
    // has to be on the start row before the key is sent.
    b.table->setRecNo(start);
    QCOMPARE(b.grid->currentIndex().row(), start);
    QTest::keyClick(b.grid.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // A page has to go further than the Down key would: from record 0, arriving at record 1 is not
    // enough.
    if (expected < 0)
        QVERIFY(b.table->recNo() > start + 1);
    else
        QCOMPARE(b.table->recNo(), expected);
    QCOMPARE(b.grid->currentIndex().row(), b.table->recNo());
    QVERIFY(rowVisible(*b.grid, b.table->recNo()));
}

void TestDBGrid::clickMovesCursor()
{
    Bound b(20);
    // The point is in viewport coordinates, a few pixels inside the cell, so neither the headers
    // nor the grid lines come into it.
    QTest::mouseClick(b.grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(b.grid->columnViewportPosition(1) + 5, b.grid->rowViewportPosition(3) + 3));
    QCOMPARE(b.table->recNo(), 3);
    QCOMPARE(b.grid->currentIndex().column(), 1);

    // The indicator column picks a record too, on the edge of its cell as well.
    QHeaderView* indicator = b.grid->verticalHeader();
    // One pixel below the section's top is where a header with resizable sections would take the
    // press as the start of a resize. The click still has to select record 5.
    QTest::mouseClick(indicator->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(3, indicator->sectionViewportPosition(5) + 1));
    QCOMPARE(b.table->recNo(), 5);

    // A title is no record: clicking it leaves the cursor.
    QList<GridColumn*> titleClicks;
    connect(b.grid.get(), &DBGrid::titleClick, this, [&](GridColumn* c) { titleClicks << c; });
    QHeaderView* titles = b.grid->horizontalHeader();
    // The middle of the title keeps the click away from the section borders, where a press could
    // start a column resize instead.
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(titles->sectionViewportPosition(1) + titles->sectionSize(1) / 2, 3));
    QCOMPARE(b.table->recNo(), 5);
    QCOMPARE(titleClicks, QList<GridColumn*>{b.grid->column(1)});
}

void TestDBGrid::cursorMovesGrid_data()
{
    QTest::addColumn<QString>("move");
    QTest::addColumn<int>("expected");
    QTest::newRow("last") << "last" << 199;
    // Going to the end first makes the grid scroll down, so returning to record 0 has to scroll it
    // back up; a plain first on a fresh table would prove nothing.
    QTest::newRow("first after last") << "first" << 0;
    QTest::newRow("next") << "next" << 1;
    // The test starts this one from record 120, which makes 119 the expected record.
    QTest::newRow("prior") << "prior" << 119;
    QTest::newRow("setRecNo") << "setRecNo" << 150;
}

void TestDBGrid::cursorMovesGrid()
{
    // A move name that is not matched below falls through to setRecNo(150), so a new row in the
    // data needs a branch of its own.
    QFETCH(QString, move);
    QFETCH(int, expected);
    Bound b(200);
    ClientDataSet& t = *b.table;
    if (move == QLatin1String("last"))
        t.last();
    else if (move == QLatin1String("first")) {
        t.last();
        t.first();
    } else if (move == QLatin1String("next"))
        t.next();
    else if (move == QLatin1String("prior")) {
        t.setRecNo(120);
        t.prior();
    } else
        t.setRecNo(150);
    QCOMPARE(t.recNo(), expected);
    QCOMPARE(b.grid->currentIndex().row(), expected);
    QVERIFY2(rowVisible(*b.grid, expected), "the current row is scrolled into view");
}

void TestDBGrid::repointedSource()
{
    Bound b(10);
    ClientDataSet other;
    fixture::watchAsModel(&other);
    other.addFieldDef(QStringLiteral("ACC_NO"), FieldType::String, 20);
    other.addFieldDef(QStringLiteral("ACC_NAME"), FieldType::String, 25);
    other.addFieldDef(QStringLiteral("KIND_CODE"), FieldType::String, 1);
    other.createDataSet();
    for (const char* code : {"4101", "4102"}) {
        other.append();
        other.field(0)->setAsString(QString::fromLatin1(code));
        other.post();
    }
    // Leaves the new dataset on record 1. The grid showing row 1 after the switch then proves that
    // it took over this cursor, not just the first row.
    other.last();

    b.source->setDataSet(&other);
    QCOMPARE(b.grid->dataSet(), &other);
    QCOMPARE(b.grid->model(), &other);
    QCOMPARE(b.grid->columnCount(), 3);
    QCOMPARE(b.grid->column(0)->title(), QStringLiteral("ACC_NO"));
    QCOMPARE(b.grid->currentIndex().row(), 1);
    // Moving the old dataset no longer moves the grid.
    b.table->last();
    QCOMPARE(b.grid->currentIndex().row(), 1);

    b.source->setDataSet(b.table.get());
    QCOMPARE(b.grid->model(), b.table.get());
    QCOMPARE(b.grid->columnCount(), 2);
    // The old table was moved to its last record, 9, while the source pointed elsewhere. Binding
    // it again has to pick up that position.
    QCOMPARE(b.grid->currentIndex().row(), 9);
    b.source->setDataSet(nullptr);
    QCOMPARE(b.grid->model(), nullptr);
    QCOMPARE(b.grid->columnCount(), 0);
    b.grid->grab(); // paints with nothing bound
}

void TestDBGrid::columnsFromFields()
{
    // Persistent fields with labels, as a form designs them.
    ClientDataSet ds;
    fixture::watchAsModel(&ds);
    toolkit::FieldDef no{QStringLiteral("ACC_NO"), FieldType::String, 20, true, QStringLiteral("會計科目")};
    toolkit::FieldDef amount{QStringLiteral("AMOUNT"), FieldType::Float, 0, false, QString()};
    // Fields added this way exist while the dataset is closed, unlike the definitions in
    // makeTable, which become fields in createDataSet.
    ds.addField(no);
    ds.addField(amount);
    DataSource src;
    src.setDataSet(&ds);
    // Declared after the dataset and the source, the grid is destroyed before them.
    DBGrid grid;
    grid.setDataSource(&src);
    // The columns exist before the dataset opens: they come from its fields.
    QCOMPARE(grid.columnCount(), 2);
    ds.createDataSet();
    // Opening must neither double the columns nor drop them, because the fields are still the same
    // ones.
    QCOMPARE(grid.columnCount(), 2);
    QCOMPARE(grid.column(0)->title(), QStringLiteral("會計科目"));
    QCOMPARE(grid.column(1)->title(), QStringLiteral("AMOUNT"));
    QCOMPARE(grid.column(0)->field(), ds.field(0));
    QCOMPARE(grid.column(0)->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    QCOMPARE(grid.column(1)->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QVERIFY(grid.column(0)->width() > grid.column(1)->width()); // 20 characters against 10
    // An index out of range on either side gives null.
    QCOMPARE(grid.column(2), nullptr);
    QCOMPARE(grid.column(-1), nullptr);

    // A label given later shows, unless the column has a title of its own.
    ds.field(1)->setDisplayLabel(QStringLiteral("金額"));
    QCOMPARE(grid.column(1)->title(), QStringLiteral("金額"));
    grid.column(1)->setTitle(QStringLiteral("收支金額"));
    ds.field(1)->setDisplayLabel(QStringLiteral("其他"));
    QCOMPARE(grid.column(1)->title(), QStringLiteral("收支金額"));

    // Column settings reach the header widths.
    grid.column(0)->setWidth(77);
    QCOMPARE(grid.columnWidth(0), 77);
}

void TestDBGrid::retitleSurvivesReopen()
{
    Bound b(12);
    b.grid->column(0)->setTitle(QStringLiteral("月"));
    b.grid->column(1)->setTitle(QStringLiteral("收支金額"));
    b.grid->column(1)->setWidth(90);

    // Same fields again: titles and widths stay.
    b.table->close();
    QCOMPARE(b.grid->columnCount(), 2);
    b.table->createDataSet();
    QCOMPARE(b.grid->column(0)->title(), QStringLiteral("月"));
    QCOMPARE(b.grid->column(1)->title(), QStringLiteral("收支金額"));
    QCOMPARE(b.grid->columnWidth(1), 90);

    // Other fields: the columns are made anew from them.
    b.table->close();
    // A third field makes the set of fields differ from the one the columns were made for. The
    // title set by hand on column 0 is lost with the old columns, so its field name CODE shows
    // again.
    b.table->addFieldDef(QStringLiteral("MEMO"), FieldType::String, 40);
    b.table->createDataSet();
    QCOMPARE(b.grid->columnCount(), 3);
    QCOMPARE(b.grid->column(0)->title(), QStringLiteral("CODE"));
    QCOMPARE(b.grid->column(2)->title(), QStringLiteral("MEMO"));
}

void TestDBGrid::dataSetCloseOpen()
{
    Bound b(30);
    // A cursor away from record 0 makes a current index left over after the close stand out.
    b.table->setRecNo(7);
    b.table->close();
    QCOMPARE(b.grid->model()->rowCount(), 0);
    QVERIFY(!b.grid->currentIndex().isValid());
    // Grabbing paints at once, which takes the paint code through the state without rows.
    b.grid->grab();
    b.table->createDataSet();
    b.table->append();
    b.table->field(0)->setAsString(QStringLiteral("X"));
    b.table->post();
    // createDataSet starts an empty table: the 30 earlier records are gone and the appended one is
    // record 0.
    QCOMPARE(b.grid->model()->rowCount(), 1);
    QCOMPARE(b.grid->currentIndex().row(), 0);
    QCOMPARE(b.grid->model()->data(b.grid->model()->index(0, 0)).toString(), QStringLiteral("X"));
}

void TestDBGrid::dataSetDestroyed()
{
    Bound b(30);
    // The table goes while the source and the grid still live, so both have to forget it by
    // themselves.
    b.table.reset();
    QCOMPARE(b.grid->dataSet(), nullptr);
    QCOMPARE(b.source->dataSet(), nullptr);
    QCOMPARE(b.grid->columnCount(), 0);
    // The model is looked at only after pending events have run, so the grid may let go of it
    // later than of the dataset and the columns, which are checked before this line.
    QCoreApplication::processEvents();
    QCOMPARE(b.grid->model(), nullptr);
    b.grid->grab();
    // Bound again afterwards, it works as before.
    auto again = makeTable(5);
    // This table is declared after b and so destroyed first. The end of the test takes a bound
    // grid through the loss of its dataset once more.
    b.source->setDataSet(again.get());
    again->last();
    QCOMPARE(b.grid->currentIndex().row(), 4);
    b.grid->grab();
}

void TestDBGrid::dataSourceDestroyed()
{
    Bound b(30);
    // Here the link in the middle goes. The grid has to end up unbound at once, without events
    // being processed, while the table lives on.
    b.source.reset();
    QCOMPARE(b.grid->dataSource(), nullptr);
    QCOMPARE(b.grid->dataSet(), nullptr);
    QCOMPARE(b.grid->model(), nullptr);
    b.table->last(); // nothing follows it any more
    b.grid->grab();
}

void TestDBGrid::headersFollowOptions_data()
{
    QTest::addColumn<int>("options");
    QTest::addColumn<bool>("titles");
    QTest::addColumn<bool>("indicator");
    // Each row clears bits from the default set, so the cases differ in the two header options and
    // in nothing else.
    const int all = int(DBGrid::defaultOptions());
    QTest::newRow("default") << all << true << true;
    QTest::newRow("no titles") << (all & ~int(DBGrid::Titles)) << false << true;
    QTest::newRow("no indicator") << (all & ~int(DBGrid::Indicator)) << true << false;
    QTest::newRow("neither") << (all & ~int(DBGrid::Titles | DBGrid::Indicator)) << false << false;
}

void TestDBGrid::headersFollowOptions()
{
    QFETCH(int, options);
    QFETCH(bool, titles);
    QFETCH(bool, indicator);
    Bound b(10);
    b.grid->setOptions(DBGrid::Options(options));
    // Lets layout work posted by the option change run before visibility and positions are read.
    QCoreApplication::processEvents();
    QCOMPARE(b.grid->horizontalHeader()->isVisible(), titles);
    QCOMPARE(b.grid->verticalHeader()->isVisible(), indicator);
    QCOMPARE(b.grid->titleOffset(), titles ? 1 : 0);
    QCOMPARE(b.grid->indicatorOffset(), indicator ? 1 : 0);
    // The first data row starts right below the title row (or at the top without one).
    const QPoint topLeft = b.grid->viewport()->mapTo(b.grid.get(), QPoint(0, 0));
    // Without a header the viewport begins exactly at the frame's width; a visible header pushes
    // it further in. Comparing with the frame's width therefore tells whether the header really
    // takes up space.
    QCOMPARE(topLeft.y() > b.grid->frameWidth(), titles);
    QCOMPARE(topLeft.x() > b.grid->frameWidth(), indicator);
    // One title line in the title font, one text line per row.
    if (titles)
        QCOMPARE(b.grid->horizontalHeader()->height(), QFontMetrics(b.grid->titleFont()).height() + 5);
    // Heights follow the fonts: if both fonts are 15 high, a data row is 19 and the title row 20.
    // Tests that count rows in view depend on this being one height for the whole grid.
    QCOMPARE(b.grid->rowHeight(0), QFontMetrics(b.grid->font()).height() + 4);
}

void TestDBGrid::indicatorMarksCurrentRow()
{
    Bound b(10);
    b.table->setRecNo(3);
    const QImage shot = b.grid->grab().toImage();
    QHeaderView* ind = b.grid->verticalHeader();
    const QPoint origin = ind->viewport()->mapTo(b.grid.get(), QPoint(0, 0));
    for (int row = 0; row < 6; ++row) {
        // Two pixels are taken off on every side so that the cell's border lines are not counted
        // as dark pixels.
        const QRect r = QRect(0, ind->sectionViewportPosition(row), ind->width(), ind->sectionSize(row))
                            .adjusted(2, 2, -2, -2)
                            .translated(origin);
        // Six dark pixels are enough to show that a marker is there without fixing its shape. The
        // other rows must have none at all.
        if (row == 3)
            QVERIFY2(darkPixels(shot, r) >= 6, "the current row carries the marker");
        else
            QCOMPARE(darkPixels(shot, r), 0);
    }
}

void TestDBGrid::highlightRule_data()
{
    QTest::addColumn<bool>("alwaysShow");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("highlighted");
    // The current row is highlighted when the grid has the focus or when the option to show the
    // selection at all times is set; with neither it looks like any other row.
    QTest::newRow("no focus") << false << false << false;
    QTest::newRow("no focus, always show selection") << true << false << true;
    QTest::newRow("focused") << false << true << true;
}

void TestDBGrid::highlightRule()
{
    QFETCH(bool, alwaysShow);
    QFETCH(bool, focused);
    QFETCH(bool, highlighted);
    Bound b(10);
    if (alwaysShow)
        b.grid->setOptions(b.grid->options() | DBGrid::AlwaysShowSelection);
    // A widget gets the keyboard focus only in the active window, so the activation has to be
    // waited for before the focus is set and checked.
    if (focused) {
        b.grid->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(b.grid.get()));
        b.grid->setFocus();
        QVERIFY(b.grid->hasFocus());
    }
    // Record 2 is not where the cursor starts, so the highlight has to follow the move to be found
    // there.
    b.table->setRecNo(2);
    const QImage shot = b.grid->grab().toImage();
    const QRect current = cellInGrid(*b.grid, 2, 0);
    const QRect other = cellInGrid(*b.grid, 1, 0);
    // Sample right of the text and inside any focus rectangle.
    const QPoint probe(current.right() - 4, current.center().y());
    const QColor expected = highlighted ? toQColor(colors::Highlight) : toQColor(colors::Window);
    QCOMPARE(shot.pixelColor(probe), expected);
    // The row above keeps the plain background in every case, which rules out a grid that is
    // coloured as a whole.
    QCOMPARE(shot.pixelColor(QPoint(other.right() - 4, other.center().y())), toQColor(colors::Window));
}

void TestDBGrid::drawEventsSeePaintedRecord()
{
    Bound b(50, QSize(300, 150));
    // Scrolling moves the view but not the cursor, which stays on record 0. None of the records
    // painted is the current one, so a handler reading the cursor's record would be caught.
    b.grid->verticalScrollBar()->setValue(10);
    QSet<int> records;
    // Failures are noted here and checked after the grab, because a QVERIFY inside a handler would
    // return from the handler and not from the test.
    QString mismatch;
    connect(b.grid.get(), &DBGrid::drawColumnCell, this,
            [&](QPainter&, const QRect&, int dataCol, GridColumn* column, DBGrid::DrawState) {
                const int rec = b.grid->activeRecord();
                records.insert(rec);
                // valueAt takes the record number as an argument and so does not depend on which
                // record is active. That makes it a fair reference for the cell text and for the
                // field's own reading.
                const QString expected = b.table->field(dataCol)->displayTextOf(b.table->valueAt(rec, dataCol));
                if (b.grid->cellText(dataCol) != expected || column != b.grid->column(dataCol))
                    mismatch = QStringLiteral("record %1 column %2").arg(rec).arg(dataCol);
                // The column's field reads the painted record too.
                if (column->field()->displayText() != expected || b.table->field(0)->asString() != b.table->valueAt(rec, 0).toString())
                    mismatch = QStringLiteral("field at record %1 column %2 reads %3").arg(rec).arg(dataCol).arg(column->field()->asString());
            });
    int dataCells = 0;
    connect(b.grid.get(), &DBGrid::drawDataCell, this,
            [&](QPainter&, const QRect&, toolkit::Field* field, DBGrid::DrawState) {
                ++dataCells;
                if (field->displayText() != b.grid->cellText(field->index()))
                    mismatch = QStringLiteral("drawDataCell's field reads %1").arg(field->asString());
            });
    b.grid->grab();
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    // The scroll bar counts in records: at 10, record 10 is the topmost one in view.
    QVERIFY(records.contains(10));
    QVERIFY(!records.contains(9)); // scrolled out of view
    QVERIFY(dataCells > 0);
    // Outside painting, the active record is the cursor's, for the grid and the fields.
    QCOMPARE(b.grid->activeRecord(), b.table->recNo());
    QCOMPARE(b.table->activeRecord(), b.table->recNo());
    QCOMPARE(b.table->field(0)->asString(), QStringLiteral("C000"));
}

void TestDBGrid::drawEventsCannotWriteAnotherRecord()
{
    Bound b(5);
    // Record 0 is now being edited, so a write to its field is allowed. That is why the handler
    // leaves record 0 out and tries the others, where the write has to be refused.
    b.table->edit();
    QStringList failures;
    connect(b.grid.get(), &DBGrid::drawDataCell, this, [&](QPainter&, const QRect&, toolkit::Field* field, DBGrid::DrawState) {
        if (b.grid->activeRecord() == 0 || field->index() != 1)
            return;
        // The exception is caught inside the handler because it must not travel through Qt's event
        // handling, which does not support that.
        try {
            field->setAsFloat(99);
        } catch (const std::exception& e) {
            failures << QString::fromUtf8(e.what());
        }
    });
    b.grid->grab();
    QVERIFY(!failures.isEmpty());
    b.table->post();
    // Posting must not carry the 99 into any record, the edited one included: record 0 still holds
    // 0 and record 4 still holds 6.
    for (int r = 0; r < 5; ++r)
        QCOMPARE(b.table->valueAt(r, 1).toDouble(), r * 1.5);
}

void TestDBGrid::largeDataSetScrollsToEnd()
{
    Bound b(20000);
    b.table->last();
    QCOMPARE(b.grid->currentIndex().row(), 19999);
    QVERIFY(rowVisible(*b.grid, 19999));
    // Rows are of one height, so the last one sits where the arithmetic says.
    const int h = b.grid->rowHeight(0);
    QCOMPARE(b.grid->rowHeight(19999), h);
    // Position is checked as a difference between two rows, so it does not matter where the view
    // has scrolled to. With rows of 20 it is 180.
    QCOMPARE(b.grid->rowViewportPosition(19999) - b.grid->rowViewportPosition(19990), 9 * h);
    const QImage shot = b.grid->grab().toImage();
    QVERIFY(!shot.isNull());
}

void TestDBGrid::valuesNeverShowCut_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("kind"); // full, hashes or elided
    // The type travels through the test table as a plain int, and the test casts it back, so the
    // enum need not be known to Qt's meta-type system.
    const auto f = [](FieldType t) { return int(t); };
    QTest::newRow("float that fits") << f(FieldType::Float) << QVariant(-1234.5) << 120 << "full";
    QTest::newRow("float too wide") << f(FieldType::Float) << QVariant(1234567890123.45) << 60 << "hashes";
    QTest::newRow("negative float too wide") << f(FieldType::Float) << QVariant(-123456789.123457) << 60 << "hashes";
    // Given as text, so that the decimal does not pass through a double on its way into the
    // dataset.
    QTest::newRow("exact decimal too wide") << f(FieldType::Bcd) << QVariant(QStringLiteral("-99999999999.99")) << 50 << "hashes";
    QTest::newRow("integer too wide") << f(FieldType::LargeInt) << QVariant(Q_INT64_C(1234567890123)) << 40 << "hashes";
    QTest::newRow("date too wide") << f(FieldType::Date) << QVariant(QDate(2030, 12, 31)) << 30 << "hashes";
    // A width of 9 leaves 9 - 1 - 4 = 4 pixels for the text. If a '#' is wider than that, the
    // division gives 0 and one sign is still expected.
    QTest::newRow("narrower than one sign") << f(FieldType::Float) << QVariant(500.25) << 9 << "hashes";
    QTest::newRow("text that fits") << f(FieldType::String) << QVariant(QStringLiteral("現金")) << 120 << "full";
    QTest::newRow("text too wide") << f(FieldType::String)
                                   << QVariant(QStringLiteral("Accounts receivable from related parties")) << 90 << "elided";
}

// A figure wider than its cell shows a row of '#', never some of its digits; a text too wide ends
// in "…". Either way the whole text is the cell's tooltip; a text that fits has none.
void TestDBGrid::valuesNeverShowCut()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(int, width);
    QFETCH(QString, kind);
    auto table = valueTable(FieldType(type), value);
    DataSource source;
    source.setDataSet(table.get());
    DBGrid grid;
    grid.setDataSource(&source);
    grid.column(0)->setWidth(width);
    grid.resize(300, 120);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    const QString full = table->field(0)->displayTextOf(table->valueAt(1, 0));
    const QFontMetrics fm(grid.column(0)->font(), grid.viewport());
    const int inner = width - 1 - 4; // the column line and the text margins
    QString expected = full;
    // A column of 60 leaves 60 - 1 - 4 = 55 pixels; if '#' is 8 wide, 55 / 8 gives 6 signs.
    // Rounding down keeps the last sign from being cut.
    if (kind == QLatin1String("hashes"))
        expected = QString(qMax(1, inner / fm.horizontalAdvance(QLatin1Char('#'))), QLatin1Char('#'));
    else if (kind == QLatin1String("elided"))
        expected = fm.elidedText(full, Qt::ElideRight, inner);
    // Guards the sample data: if a text meant to be elided fitted in the font at hand, elidedText
    // would return it unchanged and the case would prove nothing.
    QCOMPARE(expected == full, kind == QLatin1String("full"));
    if (kind == QLatin1String("elided"))
        QVERIFY(expected.endsWith(QChar(0x2026)));

    const QImage shot = grid.grab().toImage();
    // The shot is compared with itself after the one cell has been painted again with the expected
    // text. The two are equal only if the cell already showed exactly that, so no stored reference
    // image is needed.
    QVERIFY2(shot == withCellText(grid, shot, 1, 0, expected), qPrintable(QStringLiteral("not painted as \"%1\"").arg(expected)));
    if (kind != QLatin1String("full"))
        QVERIFY(shot != withCellText(grid, shot, 1, 0, full)); // the cut text is not what shows

    const QRect cell = grid.visualRect(table->index(1, 0));
    QCOMPARE(fixture::toolTipAt(grid.viewport(), cell.center()), kind == QLatin1String("full") ? QString() : full);
}

void TestDBGrid::longTitlesAreElided()
{
    Bound b(3);
    const QString title = QStringLiteral("Amount received in the reporting period");
    b.grid->column(1)->setTitle(title);
    b.grid->column(1)->setWidth(60);
    b.grid->column(0)->setTitle(QStringLiteral("月"));
    QVERIFY(QTest::qWaitForWindowExposed(b.grid.get()));
    QHeaderView* header = b.grid->horizontalHeader();
    const QPoint cut(header->sectionViewportPosition(1) + 20, header->height() / 2);
    const QPoint whole(header->sectionViewportPosition(0) + 5, header->height() / 2);
    QCOMPARE(fixture::toolTipAt(header->viewport(), cut), title);
    QCOMPARE(fixture::toolTipAt(header->viewport(), whole), QString());
}

void TestDBGrid::screenReaderHearsWhatIsPainted()
{
    Bound b(5);
    b.grid->column(0)->setTitle(QStringLiteral("代號"));
    b.grid->column(1)->setWidth(30); // too narrow for the amounts from 10 on
    b.table->setRecNo(2);
    QVERIFY(QTest::qWaitForWindowExposed(b.grid.get()));
    // The interface belongs to Qt's accessibility cache and must not be deleted here.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(b.grid.get());
    QVERIFY(table);
    QCOMPARE(table->role(), QAccessible::Table);
    QAccessibleTableInterface* t = table->tableInterface();
    QVERIFY(t);
    QCOMPARE(t->rowCount(), 5);
    QCOMPARE(t->columnCount(), 2);
    // The titles count as a row and the indicator as a column: (5 + 1) * (2 + 1) = 18 children.
    QCOMPARE(table->childCount(), 6 * 3);

    // Titles as painted: the column's own title, else the field's label or name.
    QCOMPARE(fixture::columnHeaders(table), QStringList({QStringLiteral("代號"), QStringLiteral("AMOUNT")}));
    QCOMPARE(t->columnDescription(0), QStringLiteral("代號"));
    // The indicator marks the current record only.
    QCOMPARE(fixture::rowHeaders(table), QStringList({QString(), QString(), QStringLiteral("目前記錄"), QString(), QString()}));
    QCOMPARE(t->rowDescription(2), QStringLiteral("目前記錄"));
    // Editing changes the description of the current row's header; cancelling afterwards puts the
    // record back into browsing for the checks that follow.
    b.table->edit();
    QCOMPARE(t->rowDescription(2), QStringLiteral("目前記錄，編輯中"));
    b.table->cancel();

    // Cells: the whole text, also where "#" shows; the current record's row is the selected one.
    QAccessibleInterface* cell = t->cellAt(4, 1);
    QVERIFY(cell);
    QCOMPARE(cell->role(), QAccessible::Cell);
    // Record 4 holds 4 * 1.5 = 6.
    QCOMPARE(cell->text(QAccessible::Name), toolkit::floatToStr(6));
    b.table->edit();
    b.table->field(1)->setAsFloat(1234567890.25);
    b.table->post();
    QCOMPARE(t->cellAt(2, 1)->text(QAccessible::Name), toolkit::floatToStr(1234567890.25));
    QCOMPARE(t->selectedRows(), QList<int>{2});
    QVERIFY(t->isRowSelected(2));
    QVERIFY(!t->isRowSelected(1));
    // One selected row of two columns.
    QCOMPARE(t->selectedCellCount(), 2);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 2; ++c) {
            QAccessibleInterface* i = t->cellAt(r, c);
            QCOMPARE(i->state().selected, r == 2);
            QCOMPARE(i->tableCellInterface()->isSelected(), r == 2);
            QCOMPARE(i->tableCellInterface()->rowIndex(), r);
            QCOMPARE(i->tableCellInterface()->columnIndex(), c);
            // Children are numbered row by row, with the title row and the indicator column first.
            // The cell at record 4, column 1 is (4 + 1) * 3 + 1 + 1 = 17, the last of the 18.
            QCOMPARE(table->indexOfChild(i), (r + 1) * 3 + c + 1);
            QCOMPARE(i->parent(), table);
        }
    QAccessibleTableCellInterface* ci = t->cellAt(3, 0)->tableCellInterface();
    QCOMPARE(ci->columnHeaderCells().value(0)->text(QAccessible::Name), QStringLiteral("代號"));
    QCOMPARE(ci->columnHeaderCells().value(0)->role(), QAccessible::ColumnHeader);
    QCOMPARE(ci->rowHeaderCells().value(0)->role(), QAccessible::RowHeader);

    // Where things are: a point on a cell, a title, an indicator.
    const QRect r = t->cellAt(1, 0)->rect();
    // Accessible rectangles are in screen coordinates, so the view's rectangle is mapped to the
    // screen before the two are compared.
    QCOMPARE(r, QRect(b.grid->viewport()->mapToGlobal(b.grid->visualRect(b.table->index(1, 0)).topLeft()),
                      b.grid->visualRect(b.table->index(1, 0)).size()));
    QCOMPARE(table->childAt(r.center().x(), r.center().y()), t->cellAt(1, 0));
    // Child 0 is the corner, so child 2 is the title of column 1.
    const QRect title = table->child(2)->rect();
    QCOMPARE(table->childAt(title.center().x(), title.center().y()), table->child(2));
    // Child 9 begins the fourth row of children, which is record 2 after the title row: the
    // current record's indicator.
    const QRect mark = table->child(3 * 3)->rect();
    QCOMPARE(table->childAt(mark.center().x(), mark.center().y())->text(QAccessible::Name), QStringLiteral("目前記錄"));

    // Selecting a row moves the cursor there.
    QVERIFY(t->selectRow(4));
    QCOMPARE(b.table->recNo(), 4);
    QCOMPARE(t->selectedRows(), QList<int>{4});
}

void TestDBGrid::screenReaderFollowsTheShape()
{
    Bound b(5);
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(b.grid.get());
    QAccessibleInterface* cell = table->tableInterface()->cellAt(4, 1);
    QCOMPARE(cell->text(QAccessible::Name), toolkit::floatToStr(6));
    b.table->setRecNo(4);
    QVERIFY(cell->state().selected);
    // Child 15 is the indicator of record 4 and child 3 that of record 0, so the mark has to have
    // left the old record as well as reached the new one.
    QCOMPARE(table->child(5 * 3)->text(QAccessible::Name), QStringLiteral("目前記錄"));
    QCOMPARE(table->child(1 * 3)->text(QAccessible::Name), QString());
    // Closed: the titles stay, there are no rows; the cell of a row that is gone is no more.
    b.table->close();
    QCOMPARE(table->childCount(), 1);
    QVERIFY(!cell->isValid() || cell->text(QAccessible::Name).isEmpty());
    b.table->createDataSet();
    QCOMPARE(table->tableInterface()->rowCount(), 0);
    // Open but empty, the table has its title row alone: 1 * (2 + 1) = 3 children, with child 1
    // the first title.
    QCOMPARE(table->childCount(), 3);
    QCOMPARE(table->child(1)->text(QAccessible::Name), QStringLiteral("CODE"));
}

// A cursor moved while the focus is elsewhere moves no focus; with the focus in the grid, the new
// cell is heard, and so is the current cell when the focus comes into the grid, after the grid.
void TestDBGrid::focusIsHeardOnlyWhereTheKeysAre()
{
    QWidget window;
    auto* elsewhere = new QLineEdit(&window);
    Bound b(5);
    // The window becomes the grid's parent, but b still owns the grid. As b is declared after the
    // window it is destroyed first, and a deleted child leaves its parent's list, so the grid is
    // not deleted twice, even if a check ends the test early.
    b.grid->setParent(&window);
    b.grid->move(0, 30);
    window.resize(320, 240);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    elsewhere->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(elsewhere->hasFocus());

    // Listening starts after the focus has settled in the line edit, so the events of setting up
    // the window are not counted.
    fixture::AccessibleEvents heard;
    // As a query does: through every record, and a value written in each.
    b.table->first();
    while (!b.table->eof()) {
        b.table->edit();
        b.table->field(1)->setAsFloat(b.table->recNo() * 10.0);
        b.table->post();
        b.table->next();
    }
    QCOMPARE(heard.of(QAccessible::Focus).size(), 0);

    b.table->first();
    b.grid->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(heard.of(QAccessible::Focus).size(), 2);
    // The two events were already there; the short wait gives a surplus third one time to arrive
    // before the count is checked again.
    QTest::qWait(20);
    QList<fixture::AccessibleEvents::Event> focus = heard.of(QAccessible::Focus);
    QCOMPARE(focus.size(), 2);
    QCOMPARE(focus.at(0).role, QAccessible::Table);
    QCOMPARE(focus.at(1).role, QAccessible::Cell);
    QCOMPARE(focus.at(1).name, QStringLiteral("C000"));

    heard.clear();
    QTest::keyClick(b.grid.get(), Qt::Key_Down);
    focus = heard.of(QAccessible::Focus);
    // Moving by key within the grid announces the new cell alone: the table itself is not
    // announced again.
    QCOMPARE(focus.size(), 1);
    QCOMPARE(focus.at(0).name, QStringLiteral("C001"));
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(b.grid.get());
    QCOMPARE(table->focusChild()->text(QAccessible::Name), QStringLiteral("C001"));
    b.grid->setParent(nullptr);
}

// A value written into a record is heard as that cell's new value (and name), not as the focus;
// a figure's cell has its number as its value.
void TestDBGrid::changedValuesAreHeardAsValues()
{
    Bound b(5);
    QVERIFY(QTest::qWaitForWindowExposed(b.grid.get()));
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(b.grid.get());
    QAccessibleInterface* amount = table->tableInterface()->cellAt(3, 1);
    QVERIFY(amount->valueInterface());
    QCOMPARE(amount->valueInterface()->currentValue().toDouble(), 4.5);
    // Text cells offer no value interface, so a screen reader does not take a code such as C003
    // for a number.
    QCOMPARE(table->tableInterface()->cellAt(3, 0)->valueInterface(), nullptr);

    // The cursor is moved before listening starts, because the events of that move are not what is
    // tested here.
    b.table->setRecNo(3);
    fixture::AccessibleEvents heard;
    b.table->edit();
    b.table->field(1)->setAsFloat(-1234.5);
    b.table->post();
    QCOMPARE(heard.of(QAccessible::Focus).size(), 0);
    const QList<fixture::AccessibleEvents::Event> values = heard.of(QAccessible::ValueChanged);
    QCOMPARE(values.size(), 1);
    QCOMPARE(values.at(0).name, toolkit::floatToStr(-1234.5));
    QCOMPARE(amount->valueInterface()->currentValue().toDouble(), -1234.5);
    QStringList names;
    // Other names may change during an edit too, so the new amount has to be among them but need
    // not be the only one.
    for (const auto& e : heard.of(QAccessible::NameChanged))
        names << e.name;
    QVERIFY2(names.contains(toolkit::floatToStr(-1234.5)), qPrintable(names.join(u',')));
}

// A changed value, a moved cursor and the edit state repaint the rows concerned, not the grid.
void TestDBGrid::changesRepaintTheirRowsOnly()
{
    Bound b(12, QSize(300, 320));
    QVERIFY(QTest::qWaitForWindowExposed(b.grid.get()));
    QHeaderView* indicator = b.grid->verticalHeader();
    // The corner button between the two headers is found by its type, as the grid's first button
    // child.
    QWidget* corner = b.grid->findChild<QAbstractButton*>();
    PaintRegions painted({b.grid->viewport(), indicator->viewport(), b.grid->horizontalHeader()->viewport(), corner});
    const auto rowRect = [&](int row) {
        return QRect(0, b.grid->rowViewportPosition(row), b.grid->viewport()->width(), b.grid->rowHeight(row));
    };
    const auto sectionRect = [&](int row) {
        return QRect(0, indicator->sectionViewportPosition(row), indicator->viewport()->width(), indicator->sectionSize(row));
    };
    QCoreApplication::processEvents();

    painted.clear();
    b.table->setRecNo(5);
    QCoreApplication::processEvents();
    // The cursor's move to record 5 has been painted by now. Dropping those regions leaves the
    // edit alone to be measured.
    painted.clear();
    // A value of the current row.
    b.table->edit();
    b.table->field(1)->setAsFloat(99.25);
    b.table->post();
    QCoreApplication::processEvents();
    // Qt's view adds the line below the changed cells.
    QVERIFY(painted.of(b.grid->viewport()).contains(rowRect(5)));
    // One pixel line below the row is tolerated; whatever else was painted remains after the
    // subtraction and fails the check.
    QVERIFY(painted.of(b.grid->viewport()).subtracted(rowRect(5).adjusted(0, 0, 0, 1)).isEmpty());
    // The indicator has to repaint as well, because it shows whether the record is being edited.
    QCOMPARE(painted.of(indicator->viewport()), QRegion(sectionRect(5)));
    QVERIFY(painted.of(b.grid->horizontalHeader()->viewport()).isEmpty());
    QVERIFY(painted.of(corner).isEmpty());

    // The cursor moving on: the row it left and the row it reached.
    painted.clear();
    b.table->next();
    QCoreApplication::processEvents();
    // Equality, not containment: a repaint of the rows between or around the two, or of the whole
    // viewport, fails here.
    QCOMPARE(painted.of(b.grid->viewport()), QRegion(rowRect(5)) + rowRect(6));
    QCOMPARE(painted.of(indicator->viewport()), QRegion(sectionRect(5)) + sectionRect(6));
    QVERIFY(painted.of(b.grid->horizontalHeader()->viewport()).isEmpty());
    QVERIFY(painted.of(corner).isEmpty());
}

// A grid keeps nothing per record: its indicator column has a section per row in view, whatever
// the size of the dataset it is given, and rows, clicks and keys still reach the right records
// when it is scrolled far down.
void TestDBGrid::nothingKeptPerRecord()
{
    Bound b(200000, QSize(300, 200));
    QVERIFY(QTest::qWaitForWindowExposed(b.grid.get()));
    QHeaderView* indicator = b.grid->verticalHeader();
    const int h = b.grid->rowHeight(0);
    // Rounded up, so a row cut off at the bottom counts: a viewport 150 high with rows of 20 gives
    // (150 + 19) / 20 = 8, seven whole rows and a part of one.
    const int inView = (b.grid->viewport()->height() + h - 1) / h;
    QCOMPARE(indicator->count(), inView);
    // Here whole rows count, rounded down, so that the last record can be scrolled fully into
    // view. With the same 150 and 20 the end is 200000 - 7 = 199993.
    QCOMPARE(b.grid->verticalScrollBar()->maximum(), 200000 - b.grid->viewport()->height() / h);

    // Far down: the record under a point, the point of a record, a click, the indicator.
    b.table->setRecNo(123456);
    QVERIFY(rowVisible(*b.grid, 123456));
    const int top = b.grid->topRow();
    QVERIFY(top > 123456 - inView && top <= 123456);
    // rowAt and rowViewportPosition have to be inverses of each other this far down, where a
    // section number and a record number are no longer the same.
    QCOMPARE(b.grid->rowAt(b.grid->rowViewportPosition(123457) + 1), 123457);
    QCOMPARE(b.grid->indexAt(QPoint(b.grid->columnViewportPosition(0) + 3, b.grid->rowViewportPosition(top + 2) + 3)).row(),
             top + 2);
    // The row after the top one begins exactly one row height down.
    QCOMPARE(b.grid->visualRect(b.table->index(top + 1, 1)),
             QRect(b.grid->columnViewportPosition(1), h, b.grid->columnWidth(1), h));
    QTest::mouseClick(b.grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(b.grid->columnViewportPosition(1) + 5, b.grid->rowViewportPosition(top + 1) + 3));
    QCOMPARE(b.table->recNo(), top + 1);
    // The indicator's sections are numbered from the top of the view, so section 3 stands for
    // record top + 3. Using the section number as a record number would send the cursor to record
    // 3.
    QTest::mouseClick(indicator->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(3, indicator->sectionViewportPosition(3) + 2));
    QCOMPARE(b.table->recNo(), top + 3);
    // The indicator marks the current record in its row in view, nowhere else.
    const QImage shot = b.grid->grab().toImage();
    const QPoint origin = indicator->viewport()->mapTo(b.grid.get(), QPoint(0, 0));
    // The last section is left out, since it may be cut off at the bottom of the view.
    for (int row = 0; row < inView - 1; ++row) {
        const QRect r = QRect(0, indicator->sectionViewportPosition(row), indicator->width(), indicator->sectionSize(row))
                            .adjusted(2, 2, -2, -2)
                            .translated(origin);
        QCOMPARE(darkPixels(shot, r) >= 6, row == 3);
    }
    // Keys and the scroll bar.
    b.grid->setFocus();
    QTest::keyClick(b.grid.get(), Qt::Key_PageDown);
    QVERIFY(b.table->recNo() > top + 3);
    QVERIFY(rowVisible(*b.grid, b.table->recNo()));
    QTest::keyClick(b.grid.get(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(b.table->recNo(), 199999);
    QVERIFY(rowVisible(*b.grid, 199999));
    // Scrolling back does not move the cursor, which is still on the last record, hence the
    // separate call of first.
    b.grid->verticalScrollBar()->setValue(0);
    QCOMPARE(b.grid->topRow(), 0);
    QCOMPARE(b.grid->rowAt(0), 0);
    b.table->first();
    QCOMPARE(b.grid->currentIndex().row(), 0);

    // Given another dataset and back: still one section per row in view.
    auto small = makeTable(3);
    DataSource other;
    other.setDataSet(small.get());
    b.grid->setDataSource(&other);
    // Sections follow the height of the view, not the records: three records still have inView
    // sections.
    QCOMPARE(indicator->count(), inView);
    QCOMPARE(b.grid->verticalScrollBar()->maximum(), 0);
    // Empty space below the records belongs to none of them, although the indicator has sections
    // there.
    QCOMPARE(b.grid->rowAt(3 * h + 1), -1); // below the last record
    b.grid->setDataSource(b.source.get());
    QCOMPARE(indicator->count(), inView);
    QCOMPARE(b.grid->currentIndex().row(), 0);

    // The dataset growing and shrinking moves the scroll bar's end with it.
    const int max = b.grid->verticalScrollBar()->maximum();
    b.table->last();
    b.table->append();
    b.table->field(0)->setAsString(QStringLiteral("NEW"));
    b.table->post();
    // One record more with the same number of whole rows in view moves the end by exactly one.
    QCOMPARE(b.grid->verticalScrollBar()->maximum(), max + 1);
    // The appended record is number 200000, counted from 0, and the cursor on it has to have
    // scrolled it into view.
    QVERIFY(rowVisible(*b.grid, 200000));
    b.grid->grab();
}

// The test class is defined in a source file, so the output of moc has to be included below the
// class definition for its slots to be known.
FIXTURE_TEST_MAIN(TestDBGrid)
#include "tst_dbgrid.moc"
