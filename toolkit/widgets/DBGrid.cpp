/*
 * Shows a DataSet, which is itself the item model, as a table whose rows are found by arithmetic:
 * m_top is the first record in view, and the indicator header has sections for the rows in view
 * only. bindDataSet connects the dataset and makes the columns. The cursor travels both ways, from
 * the dataset through followCursor and from the view through currentChanged, with m_syncing
 * stopping the echo. applyRows sets the scroll bar and followScrollBar takes m_top from it, in
 * that order. For painting, paintDataCell and paintHeaderSection set the active record, and
 * paintCell then leads to drawCell.
 */
#include "toolkit/widgets/DBGrid.h"

#include "toolkit/app/Guard.h"
#include "toolkit/db/DataSet.h"
#include "toolkit/db/DataSource.h"
#include "toolkit/db/Field.h"
#include "toolkit/widgets/CellText.h"
#include "toolkit/widgets/DBGridAccessible.h"
#include "toolkit/widgets/DBGridDelegate.h"
#include "toolkit/widgets/DBGridHeader.h"
#include "toolkit/widgets/DBGridRows.h"
#include "toolkit/widgets/GridColumn.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QPaintEvent>
#include <QScrollBar>
#include <QPainter>
#include <QPainterPath>

namespace toolkit {

namespace {
// Without the column line; applyMetrics adds one pixel for it, so the indicator is 12 wide with
// ColLines on.
constexpr int IndicatorWidth = 11;
constexpr TColor ButtonHighlight = 0xFF000014;
QColor dataLineColor()
{
    return QColor(0xC0, 0xC0, 0xC0); // silver
}

// How many characters a column has room for before a width is set. A string field of size 200 is
// held to 64 and one of size 0 gets 20; no field, and the types that break out of the switch, get
// 10.
int displayChars(const Field* f)
{
    if (!f)
        return 10;
    switch (f->dataType()) {
    case FieldType::String:
        return f->size() > 0 ? qMin(f->size(), 64) : 20;
    case FieldType::Integer:
        return 11;
    case FieldType::LargeInt:
    case FieldType::Bcd:
        return 15;
    case FieldType::Boolean:
        return 5;
    case FieldType::Date:
        return 10;
    case FieldType::Time:
        return 8;
    case FieldType::DateTime:
        return 19;
    case FieldType::Float:
    case FieldType::Memo:
    case FieldType::Blob:
        break;
    }
    return 10;
}
} // namespace

DBGrid::DBGrid(QWidget* parent)
    : QTableView(parent),
      m_titleHeader(new DBGridHeader(Qt::Horizontal, this)),
      m_indicatorHeader(new DBGridHeader(Qt::Vertical, this)),
      m_delegate(new DBGridDelegate(this)),
      m_titleFont(font())
{
    // Installed on first use: the library must not run code at load time.
    static bool factoryInstalled = false;
    if (!factoryInstalled) {
        QAccessible::installFactory(&DBGridAccessible::create);
        factoryInstalled = true;
    }
    setHorizontalHeader(m_titleHeader);
    setVerticalHeader(m_indicatorHeader);
    setItemDelegate(m_delegate);
    // The lines between cells are painted by paintCell according to the options, so the view's own
    // grid stays off.
    setShowGrid(false);
    setWordWrap(false);
    // Single selection keeps a click on a title from moving the current row; what is highlighted
    // is worked out from the cursor, not from the selection model.
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    setAlternatingRowColors(false);
    setCornerButtonEnabled(false);

    m_indicatorHeader->setSectionResizeMode(QHeaderView::Fixed);
    m_indicatorHeader->setMinimumSectionSize(1);
    m_indicatorHeader->setSectionsClickable(true);
    m_titleHeader->setMinimumSectionSize(4);
    m_titleHeader->setSectionsClickable(true);
    connect(m_titleHeader, &QHeaderView::sectionClicked, this, [this](int logical) {
        if (GridColumn* c = column(logical))
            Q_EMIT titleClick(c);
    });
    connect(m_titleHeader, &QHeaderView::sectionResized, this, [this](int logical, int, int newSize) {
        // Widths that the grid itself applies come from the column. Storing them again would turn
        // a computed width into one that looks chosen, so only other resizes, such as a drag in
        // the title row, reach m_width.
        if (m_applyingWidths)
            return;
        if (GridColumn* c = column(logical))
            c->m_width = newSize;
    });
    // The indicator's sections are the rows in view: the record is the top one plus the row.
    connect(m_indicatorHeader, &QHeaderView::sectionPressed, this, [this](int row) {
        // With record 40 at the top, section 3 is record 43. The check matters because the header
        // keeps at least one section, and can have more sections than there are records left.
        const int record = topRow() + row;
        if (record < recordTotal())
            moveToRecord(record);
    });
    // The view scrolls its vertical header with the rows; ours stays put (connected after the view).
    connect(m_indicatorHeader, &QHeaderView::sectionCountChanged, this, [this] { m_indicatorHeader->setOffset(0); });
    // One scroll bar step is one record, which lets the bar's value serve directly as m_top.
    setVerticalScrollMode(ScrollPerItem);

    // The top-left corner is a cell of the grid too: the indicator column's title cell.
    m_corner = findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    if (m_corner) {
        m_corner->installEventFilter(this);
        // It paints every pixel of itself: what lies behind need not be painted first.
        m_corner->setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // Comes last because it passes the initial options on to the headers and the metrics, so both
    // headers have to be installed by now.
    setOptions(m_options);
}

void DBGrid::setDataSource(DataSource* source)
{
    m_source.link(source, this, [this](DataSet* dataSet) { bindDataSet(dataSet); });
}

DataSource* DBGrid::dataSource() const
{
    return m_source.source();
}

DataSet* DBGrid::dataSet() const
{
    return m_dataSet;
}

// Attaches the grid to a dataset, or to none when it is null. The columns are made anew and the
// view starts at the top; syncCurrentIndex then scrolls to the dataset's cursor.
void DBGrid::bindDataSet(DataSet* dataSet)
{
    // A dataset in destruction: our guarded pointer is already clear while the view still holds it.
    // The view lets go of it by itself; it must not be handed back through setModel.
    const bool dying = !m_dataSet && model() != nullptr;
    // Binding the same dataset again must do nothing, because the forced rebuild below would throw
    // away the columns and what was set on them.
    if (!dying && dataSet == m_dataSet && model() == dataSet)
        return;
    // The old connections go before m_dataSet changes, so that signals of the old dataset cannot
    // drive a grid that already shows the new one.
    m_dataSetConnections.clear();
    m_dataSet = dataSet;
    if (!dying || dataSet) {
        // setModel makes a new selection model and leaves the old one to us.
        QItemSelectionModel* oldSelection = selectionModel();
        setModel(dataSet);
        // The parent check limits the deletion to a selection model this view owns; one supplied
        // from outside belongs to somebody else. It is deleted later because it may still be
        // delivering a signal.
        if (oldSelection && oldSelection != selectionModel() && oldSelection->parent() == this)
            oldSelection->deleteLater();
    }
    if (dataSet) {
        // Connected after setModel: Qt calls slots in the order of connection, so the view has
        // handled a reset or a row change itself before the grid corrects its rows and scroll bar.
        m_dataSetConnections.add(connect(dataSet, &DataSet::currentChanged, this, &DBGrid::followCursor));
        // The indicator shows the state on the current record only.
        m_dataSetConnections.add(connect(dataSet, &DataSet::stateChanged, this, [this] {
            if (m_dataSet)
                updateIndicator(m_dataSet->recNo());
        }));
        m_dataSetConnections.add(connect(dataSet, &QAbstractItemModel::modelReset, this, &DBGrid::dataSetReset));
        m_dataSetConnections.add(connect(dataSet, &QAbstractItemModel::rowsInserted, this, &DBGrid::rowsChanged));
        m_dataSetConnections.add(connect(dataSet, &QAbstractItemModel::rowsRemoved, this, &DBGrid::rowsChanged));
        m_dataSetConnections.add(connect(dataSet, &QAbstractItemModel::layoutChanged, this, &DBGrid::rowsChanged));
        m_dataSetConnections.add(connect(dataSet, &QAbstractItemModel::headerDataChanged, this, [this] {
            m_titleHeader->viewport()->update();
        }));
    }
    // The order counts: the columns give the widths, applyRows gives the scroll range,
    // followScrollBar brings m_top up to date, and only then can the cursor's record be scrolled
    // to.
    rebuildColumns(true);
    applyRows(0);
    followScrollBar();
    syncCurrentIndex(true);
    m_markedRecord = dataSet ? dataSet->recNo() : -1;
    repaintAll();
}

// Like the end of bindDataSet, but the top record is kept as far as the new range allows, and the
// columns survive when the fields are the same.
void DBGrid::dataSetReset()
{
    rebuildColumns(false);
    applyRows(m_top);
    followScrollBar();
    syncCurrentIndex(true);
    m_markedRecord = m_dataSet ? m_dataSet->recNo() : -1;
    repaintAll();
}

// Makes one column per field, in field order. Without force, a grid with the fields A and B keeps
// its column objects when the dataset closes and when it opens again with A and B; opening with A
// and C replaces them all, which ends the life of pointers handed out by column().
void DBGrid::rebuildColumns(bool force)
{
    QStringList names;
    if (m_dataSet)
        for (int i = 0; i < m_dataSet->fieldCount(); ++i)
            names << m_dataSet->field(i)->fieldName();
    if (!force && (names.isEmpty() || names == m_columnFields)) {
        // Same fields, or a closed dataset: the columns stay for its next opening.
        applyColumnWidths();
        return;
    }
    m_columns.clear();
    m_columnFields = names;
    for (int i = 0; i < names.size(); ++i)
        m_columns.push_back(std::make_unique<GridColumn>(this, i, names.at(i)));
    applyColumnWidths();
}

void DBGrid::applyColumnWidths()
{
    m_applyingWidths = true;
    // Columns can outlive the header's sections, since they stay while the dataset is closed; the
    // smaller count keeps the loop inside both.
    const int n = qMin(columnCount(), m_titleHeader->count());
    for (int i = 0; i < n; ++i)
        setColumnWidth(i, m_columns[std::size_t(i)]->width());
    m_applyingWidths = false;
}

// Null outside the range, which callers rely on: drawCell, for one, treats a missing column as
// empty background. The grid owns the column, and a rebuild deletes it.
GridColumn* DBGrid::column(int i) const
{
    if (i < 0 || i >= columnCount())
        return nullptr;
    return m_columns[std::size_t(i)].get();
}

// Brings a changed column to the screen. The width goes to the header under m_applyingWidths so
// that sectionResized does not store it back, and is left out when the header has no such section.
void DBGrid::columnChanged(GridColumn* column, bool widthChanged)
{
    if (widthChanged && column->index() < m_titleHeader->count()) {
        m_applyingWidths = true;
        setColumnWidth(column->index(), column->width());
        m_applyingWidths = false;
    }
    repaintAll();
}

// The wider of the expected text and the title, plus 4 pixels of margin and the column line. An
// integer column with digits 7 pixels wide and a title of 40 gets 11 * 7 = 77, then 77 + 4 + 1 =
// 82.
int DBGrid::defaultColumnWidth(const GridColumn* column) const
{
    const Field* f = column->field();
    const QString title = column->title();
    const QFontMetrics fm(column->font());
    const QFontMetrics tfm(m_titleFont);
    const int lines = (m_options & ColLines) ? 1 : 0;
    return qMax(displayChars(f) * fm.horizontalAdvance(QLatin1Char('0')), tfm.horizontalAdvance(title)) + 4 + lines;
}

// Runs when the dataset's cursor has moved to row. If the grid caused the move, m_syncing is set
// and the view is already there. Scrolling comes before the repaints, so that updateRecord works
// with the final row positions.
void DBGrid::followCursor(int row)
{
    if (!m_syncing)
        syncCurrentIndex(true);
    // Only the record that was current and the one that is now look different.
    updateRecord(m_markedRecord);
    if (row != m_markedRecord)
        updateRecord(row);
    // Remembered because the signal names the new record only, and the next move has to repaint
    // this one as well.
    m_markedRecord = row;
}

void DBGrid::updateRecord(int record)
{
    if (record < 0 || !model() || record >= model()->rowCount())
        return;
    const int y = rowViewportPosition(record);
    const int h = rowHeight(record);
    // A height of 0 means the record does not count for the grid just now, as while the dataset is
    // being destroyed; the position is then -1 and must not be used.
    if (h <= 0 || y + h <= 0 || y >= viewport()->height())
        return;
    viewport()->update(QRect(0, y, viewport()->width(), h));
    updateIndicator(record);
}

void DBGrid::updateIndicator(int record)
{
    // Turns the record into a section of the indicator: with 40 at the top, record 43 is section
    // 3, and record 39 gives -1 and is dropped.
    const int row = record - topRow();
    if (record < 0 || row < 0 || row >= m_indicatorHeader->count() || m_indicatorHeader->isHidden())
        return;
    const int y = m_indicatorHeader->sectionViewportPosition(row);
    const int h = m_indicatorHeader->sectionSize(row);
    QWidget* v = m_indicatorHeader->viewport();
    if (h > 0 && y + h > 0 && y < v->height())
        v->update(QRect(0, y, v->width(), h));
}

int DBGrid::currentColumn() const
{
    const QModelIndex cur = currentIndex();
    return cur.isValid() ? cur.column() : 0;
}

// Moves the view's current cell to the dataset's record and keeps the column where possible:
// column 7 becomes 4 when there are 5 columns. Nothing happens without an active dataset or a
// valid record.
void DBGrid::syncCurrentIndex(bool scroll)
{
    QItemSelectionModel* sel = selectionModel();
    if (!m_dataSet || !m_dataSet->active() || !sel || model() != m_dataSet)
        return;
    const int row = m_dataSet->recNo();
    if (row < 0 || row >= m_dataSet->rowCount() || m_dataSet->columnCount() == 0)
        return;
    const QModelIndex cur = currentIndex();
    const int col = qBound(0, cur.isValid() ? cur.column() : 0, m_dataSet->columnCount() - 1);
    if (cur.row() != row || !cur.isValid()) {
        // The flag keeps currentChanged from sending the same move back to the dataset. NoUpdate
        // leaves the selection alone, since the highlight does not depend on it.
        m_syncing = true;
        sel->setCurrentIndex(m_dataSet->index(row, col), QItemSelectionModel::NoUpdate);
        m_syncing = false;
    }
    if (scroll)
        scrollTo(currentIndex());
}

void DBGrid::moveToRecord(int record)
{
    if (!m_dataSet || !m_dataSet->active() || record == m_dataSet->recNo())
        return;
    // Moving the cursor can fail, for instance when the record being left cannot be posted, hence
    // the guard. On success the dataset's signal brings the view along through followCursor.
    guard(this, [&] { m_dataSet->setRecNo(record); });
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The rows repaint when the dataset's cursor follows (followCursor); the view repaints the cells.
    // Not QTableView's: it tells assistive tools the new cell has the focus, also while the focus
    // is elsewhere and a query moves the cursor through the records.
    QAbstractItemView::currentChanged(current, previous); // NOLINT(bugprone-parent-virtual-call): on purpose
    if (hasFocus())
        announceCurrentCell();
    // An index on the dataset's own record needs no move: that is a change of column, or the echo
    // of a move the dataset made.
    if (m_syncing || !current.isValid() || !m_dataSet || !m_dataSet->active() || current.row() == m_dataSet->recNo())
        return;
    // Set while the dataset moves, so that followCursor does not set the current index again from
    // within the selection model's own change. It is cleared before the queued correction, which
    // needs to act normally.
    m_syncing = true;
    const bool moved = guard(this, [&] { m_dataSet->setRecNo(current.row()); });
    m_syncing = false;
    if (!moved)
        // The cursor stayed (a record that could not be posted): bring the grid back to it once
        // the selection model has finished announcing this change.
        QMetaObject::invokeMethod(this, [this] { syncCurrentIndex(true); }, Qt::QueuedConnection);
}

// Clicks and keys still change the current index, and through it the dataset's cursor, but they
// select nothing.
QItemSelectionModel::SelectionFlags DBGrid::selectionCommand(const QModelIndex&, const QEvent*) const
{
    return QItemSelectionModel::NoUpdate;
}

// m_top held within the records that exist now. After a removal m_top can be out of date until
// rowsChanged runs: with m_top at 50 and 20 records left this gives 19. An empty dataset gives 0.
int DBGrid::topRow() const
{
    const int records = recordTotal();
    return records > 0 ? qBound(0, m_top, records - 1) : 0;
}

// Counts a partly visible last row too, so it is painted: a height of 100 with rows of 18 gives
// 117 / 18 = 6. The result is cut to the records from the top one on, so 3 are shown when 3
// remain.
int DBGrid::recordsInView() const
{
    const int records = recordTotal() - topRow();
    const int step = rowStep();
    return qBound(0, (viewport()->height() + step - 1) / step, records);
}

int DBGrid::recordTotal() const
{
    // Not the view's model: while a dataset is destroyed, the view still holds it.
    return m_dataSet && model() == m_dataSet ? m_dataSet->rowCount() : 0;
}

// The row height in pixels, lines included, as applyMetrics set it. At least 1, because the row
// arithmetic divides by it.
int DBGrid::rowStep() const
{
    return qMax(1, m_indicatorHeader->defaultSectionSize());
}

// Records above the top get a negative position: with 40 at the top and rows of 18, record 38 is
// at -36. Since -1 also stands for a record that does not exist, a caller has to check the range
// rather than the sign.
int DBGrid::rowViewportPosition(int record) const
{
    if (record < 0 || record >= recordTotal())
        return -1;
    return (record - m_top) * rowStep();
}

// The reverse of rowViewportPosition for points inside the view: with 40 at the top and rows of
// 18, y = 40 gives 40 + 2 = 42. It gives -1 above the view and below the last record.
int DBGrid::rowAt(int y) const
{
    if (y < 0)
        return -1;
    const int record = m_top + y / rowStep();
    return record < recordTotal() ? record : -1;
}

int DBGrid::rowHeight(int record) const
{
    return record >= 0 && record < recordTotal() ? rowStep() : 0;
}

// The scroll position in pixels, taken from m_top because the indicator header's own offset is
// held at 0.
int DBGrid::verticalOffset() const
{
    return m_top * rowStep();
}

QRect DBGrid::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != model() || index.row() >= recordTotal())
        return QRect();
    return QRect(columnViewportPosition(index.column()), rowViewportPosition(index.row()), columnWidth(index.column()),
                 rowStep());
}

QModelIndex DBGrid::indexAt(const QPoint& point) const
{
    const int row = rowAt(point.y());
    const int col = columnAt(point.x());
    if (row < 0 || col < 0 || !model())
        return QModelIndex();
    return model()->index(row, col, rootIndex());
}

// Works out a top record for the hint and leaves the limits to the scroll bar, which clamps a
// value below 0 or past its maximum.
void DBGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid() || index.model() != model() || index.row() >= recordTotal())
        return;
    const int row = index.row();
    // Whole rows only, so that the target is not left half hidden. A height of 100 with rows of 18
    // gives 5; with 10 at the top, record 15 is then out of view and the top becomes 15 - 5 + 1 =
    // 11.
    const int full = qMax(1, viewport()->height() / rowStep());
    int top = m_top;
    switch (hint) {
    case PositionAtTop:
        top = row;
        break;
    case PositionAtBottom:
        top = row - full + 1;
        break;
    case PositionAtCenter:
        top = row - full / 2;
        break;
    case EnsureVisible:
        if (row < top)
            top = row;
        else if (row >= top + full)
            top = row - full + 1;
        break;
    }
    verticalScrollBar()->setValue(top);
    // Needed even though the bar reports its change, because scrollContentsBy ignores that report
    // during a geometry update. If m_top has already followed, the call does nothing.
    followScrollBar();
    scrollToColumn(index.column());
}

void DBGrid::scrollToColumn(int column)
{
    QHeaderView* titles = horizontalHeader();
    if (column < 0 || column >= titles->count() || titles->isSectionHidden(column))
        return;
    QScrollBar* bar = horizontalScrollBar();
    const int x = columnViewportPosition(column);
    const int w = columnWidth(column);
    const int room = viewport()->width();
    if (horizontalScrollMode() == ScrollPerPixel) {
        // The smaller shift keeps the left edge in view when the column is wider than the room.
        // With room 400, a column at 300 of width 150 shifts by 50; one at 100 of width 500 shifts
        // by 100, not 200.
        if (x < 0)
            bar->setValue(bar->value() + x);
        else if (x + w > room)
            bar->setValue(bar->value() + qMin(x, x + w - room));
        return;
    }
    // One step per column: the first column in view moves as little as brings this one in.
    const int visual = titles->visualIndex(column);
    int first = bar->value();
    if (visual < first) {
        first = visual;
    } else if (x + w > room) {
        // Walks back from the target while the columns still fit. With room 400, a target of 150
        // and 120, 100 and 90 before it, the sums are 270, 370 and 460, so the first column is two
        // before the target. Hidden columns take no room.
        int width = w;
        first = visual;
        while (first > 0) {
            const int previous = titles->logicalIndex(first - 1);
            const int more = titles->isSectionHidden(previous) ? 0 : titles->sectionSize(previous);
            if (width + more > room)
                break;
            width += more;
            --first;
        }
        // The target lies to the right here, so the view must not jump back to the left of where
        // it stands.
        first = qMax(first, bar->value());
    }
    bar->setValue(first);
}

// Works out where a key leads and returns that cell without moving anything; the view makes it
// current, and currentChanged then moves the dataset. It counts records, because the vertical
// header knows only the rows in view.
QModelIndex DBGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QAbstractItemModel* m = model();
    const int rows = recordTotal();
    QHeaderView* titles = horizontalHeader();
    const int columns = m ? m->columnCount(rootIndex()) : 0;
    if (!m || rows == 0 || columns == 0)
        return QModelIndex();
    // Columns in their visual order, the hidden ones left out.
    QList<int> order;
    for (int v = 0; v < titles->count(); ++v) {
        const int logical = titles->logicalIndex(v);
        if (logical >= 0 && logical < columns && !titles->isSectionHidden(logical))
            order.append(logical);
    }
    if (order.isEmpty())
        return QModelIndex();
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return m->index(0, order.first(), rootIndex());
    int row = current.row();
    // If the current column is hidden it is not in the list, and the -1 becomes the first visible
    // column.
    int at = qMax(0, int(order.indexOf(current.column())));
    const int last = int(order.size()) - 1;
    // In a right-to-left layout the visual order runs the other way, so the two arrow keys trade
    // places before the step is worked out.
    if (isRightToLeft()) {
        if (cursorAction == MoveLeft)
            cursorAction = MoveRight;
        else if (cursorAction == MoveRight)
            cursorAction = MoveLeft;
    }
    switch (cursorAction) {
    case MoveUp:
        row = qMax(0, row - 1);
        break;
    case MoveDown:
        row = qMin(rows - 1, row + 1);
        break;
    case MoveLeft:
        at = qMax(0, at - 1);
        break;
    case MoveRight:
        at = qMin(last, at + 1);
        break;
    case MovePrevious:
        // Back past the first column to the last one of the row above, round from the top.
        if (at > 0) {
            --at;
        } else {
            at = last;
            row = row > 0 ? row - 1 : rows - 1;
        }
        break;
    case MoveNext:
        // Goes on through the rows and round from the end: with 3 columns and 10 rows, the last
        // cell of row 4 leads to the first of row 5, and the last of row 9 to the first of row 0.
        if (at < last) {
            ++at;
        } else {
            at = 0;
            row = row + 1 < rows ? row + 1 : 0;
        }
        break;
    case MoveHome:
        at = 0;
        if (modifiers & Qt::ControlModifier)
            row = 0;
        break;
    case MoveEnd:
        at = last;
        if (modifiers & Qt::ControlModifier)
            row = rows - 1;
        break;
    case MovePageUp: {
        const int r = rowAt(visualRect(current).bottom() - viewport()->height());
        return m->index(r < 0 ? 0 : r, current.column(), rootIndex());
    }
    case MovePageDown: {
        // One viewport height further down, in the same column; past the last record rowAt gives
        // -1, which becomes the last record.
        const int r = rowAt(visualRect(current).top() + viewport()->height());
        return m->index(r < 0 ? rows - 1 : r, current.column(), rootIndex());
    }
    }
    return m->index(row, order.at(at), rootIndex());
}

// Both corners have to hit a cell; a rectangle that reaches into empty space changes nothing.
void DBGrid::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    QItemSelectionModel* sel = selectionModel();
    const QRect r = rect.normalized();
    const QModelIndex tl = indexAt(r.topLeft());
    const QModelIndex br = indexAt(r.bottomRight());
    if (sel && tl.isValid() && br.isValid())
        sel->select(QItemSelection(tl, br), command);
}

QRegion DBGrid::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    const int first = topRow();
    const int last = first + recordsInView() - 1;
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.model() != model())
            continue;
        // A range can span the whole dataset, so it is cut to the rows in view: 0 to 99999 becomes
        // 40 to 45 when those are shown, with one rectangle per column.
        const int top = qMax(range.top(), first);
        const int bottom = qMin(range.bottom(), last);
        if (top > bottom)
            continue;
        for (int c = range.left(); c <= range.right(); ++c)
            region += QRect(columnViewportPosition(c), rowViewportPosition(top), columnWidth(c), (bottom - top + 1) * rowStep());
    }
    return region;
}

// The base class sets up the vertical scroll bar from the header, which has sections for the rows
// in view alone. The top record is therefore saved first and put back by applyRows with the proper
// range. Meanwhile m_geometryDepth keeps scrollContentsBy from following the passing values; it is
// a counter because applyRows raises it again inside.
void DBGrid::updateGeometries()
{
    ++m_geometryDepth;
    const int wanted = m_top;
    QTableView::updateGeometries();
    applyRows(wanted);
    --m_geometryDepth;
    if (m_geometryDepth == 0)
        followScrollBar();
}

// Fits the indicator's sections and the scroll bar to the height and the record count. With height
// 100, rows of 18 and 50 records there are 6 sections, a page of 5 and a maximum of 45, so a
// wanted top of 48 becomes 45. m_top is not touched here: the caller has to run followScrollBar
// afterwards.
void DBGrid::applyRows(int wantedTop)
{
    ++m_geometryDepth;
    const int step = rowStep();
    const int height = viewport()->height();
    m_indicatorHeader->rows()->setCount(qMax(1, (height + step - 1) / step));
    const int full = qMax(1, height / step);
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, qMax(0, recordTotal() - full));
    bar->setPageStep(full);
    bar->setSingleStep(1);
    bar->setValue(qBound(0, wantedTop, bar->maximum()));
    m_indicatorHeader->setOffset(0);
    --m_geometryDepth;
}

// Rows came, went or changed places, so what each visible row shows may differ even when the top
// stays the same; hence the full repaint.
void DBGrid::rowsChanged()
{
    applyRows(m_top);
    followScrollBar();
    viewport()->update();
    m_indicatorHeader->viewport()->update();
}

// Takes m_top from the scroll bar and moves the picture with it. No other method here assigns
// m_top, so the row arithmetic and the bar agree once this has run.
void DBGrid::followScrollBar()
{
    const int top = verticalScrollBar()->value();
    if (top == m_top)
        return;
    const int moved = m_top - top;
    m_top = top;
    const int step = rowStep();
    // Shifts the existing pixels when part of them stays in view: going from top 10 to 12 with
    // rows of 18 moves them by -36, and just the uncovered strip is painted. A longer jump
    // repaints everything.
    if (qAbs(moved) * step < viewport()->height())
        viewport()->scroll(0, moved * step);
    else
        viewport()->update();
    m_indicatorHeader->viewport()->update();
}

void DBGrid::scrollContentsBy(int dx, int dy)
{
    // Sideways scrolling is left to the base class; the vertical part is kept from it, since
    // followScrollBar moves the rows.
    if (dx)
        QTableView::scrollContentsBy(dx, 0);
    if (dy && m_geometryDepth == 0)
        followScrollBar();
}

void DBGrid::announceCurrentCell()
{
    const QModelIndex cur = currentIndex();
    if (!QAccessible::isActive() || !cur.isValid() || !m_dataSet || model() != m_dataSet)
        return;
    QAccessibleEvent event(this, QAccessible::Focus);
    // The event names the cell as a child of the grid by its record and column, so a record
    // outside the view can be told as well.
    event.setChild(DBGridAccessible::childIndex(this, cur.row(), cur.column()));
    QAccessible::updateAccessibility(&event);
}

// Tells assistive tools about each changed cell in view, first its name and then, where the cell
// has a value interface, its value. Cells without an accessible object are passed over.
void DBGrid::announceChangedCells(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    if (!QAccessible::isActive() || !topLeft.isValid() || !bottomRight.isValid() || topLeft.model() != model())
        return;
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(this);
    if (!table)
        return;
    // The cells in view: a changed value is told as a new value of its cell, never as the focus.
    const int first = qMax(topLeft.row(), topRow());
    const int last = qMin(bottomRight.row(), topRow() + recordsInView() - 1);
    for (int r = first; r <= last; ++r) {
        for (int c = topLeft.column(); c <= bottomRight.column(); ++c) {
            QAccessibleInterface* cell = table->child(DBGridAccessible::childIndex(this, r, c));
            if (!cell)
                continue;
            QAccessibleEvent name(cell, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&name);
            if (QAccessibleValueInterface* value = cell->valueInterface()) {
                QAccessibleValueChangeEvent changed(cell, value->currentValue());
                QAccessible::updateAccessibility(&changed);
            }
        }
    }
}

// A single cell goes to the base class. A larger range is repainted as one strip over the full
// width and reported as one table change. Without usable indexes the whole viewport is repainted.
void DBGrid::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    announceChangedCells(topLeft, bottomRight);
    if (topLeft == bottomRight && topLeft.isValid()) {
        QTableView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    if (!topLeft.isValid() || !bottomRight.isValid() || topLeft.model() != model()) {
        viewport()->update();
        return;
    }
    // The changed records that are in view, across the whole row.
    const int first = qMax(topLeft.row(), topRow());
    const int last = qMin(bottomRight.row(), topRow() + recordsInView() - 1);
    if (isVisible() && first <= last)
        viewport()->update(QRect(0, rowViewportPosition(first), viewport()->width(), (last - first + 1) * rowStep()));
    if (QAccessible::isActive()) {
        QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::DataChanged);
        event.setFirstRow(topLeft.row());
        event.setFirstColumn(topLeft.column());
        event.setLastRow(bottomRight.row());
        event.setLastColumn(bottomRight.column());
        QAccessible::updateAccessibility(&event);
    }
}

// The record that cellText and the drawing methods work on: the one being painted while a paint
// method has set it, otherwise the dataset's cursor.
int DBGrid::activeRecord() const
{
    if (m_activeRecord >= 0)
        return m_activeRecord;
    return m_dataSet ? m_dataSet->recNo() : -1;
}

// Also passed to the dataset, so that the grid and the dataset agree on the record while a cell is
// drawn. Painting code has to put the earlier value back; a negative one makes activeRecord fall
// back to the cursor.
void DBGrid::setActiveRecord(int record)
{
    m_activeRecord = record;
    if (m_dataSet)
        m_dataSet->setActiveRecord(record);
}

bool DBGrid::hasActiveDataLink() const
{
    return m_dataSet && m_dataSet->active();
}

// Takes its record from activeRecord, so outside painting it gives the text of the cursor's
// record. For a given record, use cellFullText.
QString DBGrid::cellText(int dataCol) const
{
    const GridColumn* c = column(dataCol);
    const Field* f = c ? c->field() : nullptr;
    if (!f || !hasActiveDataLink())
        return QString();
    return f->displayTextOf(m_dataSet->valueAt(activeRecord(), f->index()));
}

void DBGrid::setColor(TColor color)
{
    m_color = color;
    repaintAll();
}

void DBGrid::setFixedColor(TColor color)
{
    m_fixedColor = color;
    repaintAll();
}

void DBGrid::setFontColor(TColor color)
{
    m_fontColor = color;
    repaintAll();
}

void DBGrid::setTitleFont(const QFont& font)
{
    m_titleFont = font;
    applyMetrics();
}

void DBGrid::setTitleFontColor(TColor color)
{
    m_titleFontColor = color;
    repaintAll();
}

void DBGrid::setFlat(bool flat)
{
    m_flat = flat;
    repaintAll();
}

void DBGrid::setDefaultDrawing(bool on)
{
    m_defaultDrawing = on;
    repaintAll();
}

bool DBGrid::hasBorder() const
{
    return frameShape() != QFrame::NoFrame;
}

void DBGrid::setBorder(bool on)
{
    setFrameShape(on ? QFrame::StyledPanel : QFrame::NoFrame);
}

// Applies each option anew, even when nothing changed, because the constructor passes the current
// options to have them take effect. The metrics come last, as they depend on the line options.
void DBGrid::setOptions(Options options)
{
    m_options = options;
    m_titleHeader->setVisible(options & Titles);
    m_indicatorHeader->setVisible(options & Indicator);
    m_titleHeader->setSectionResizeMode((options & ColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed);
    setTabKeyNavigation(options & Tabs);
    setSelectionBehavior((options & RowSelect) ? SelectRows : SelectItems);
    applyMetrics();
}

// Turns the fonts and the line options into sizes. With a font height of 15 and both lines on, a
// row is 15 + 3 + 1 = 19 high, the title 15 + 4 + 1 = 20 and the indicator 11 + 1 = 12 wide. The
// row size set here is what rowStep returns.
void DBGrid::applyMetrics()
{
    const int rowLines = (m_options & RowLines) ? 1 : 0;
    const int colLines = (m_options & ColLines) ? 1 : 0;
    m_indicatorHeader->setDefaultSectionSize(QFontMetrics(font()).height() + 3 + rowLines);
    m_titleHeader->setFixedHeight(QFontMetrics(m_titleFont).height() + 4 + rowLines);
    m_indicatorHeader->setFixedWidth(IndicatorWidth + colLines);
    applyColumnWidths();
    repaintAll();
}

void DBGrid::repaintAll()
{
    viewport()->update();
    m_titleHeader->viewport()->update();
    m_indicatorHeader->viewport()->update();
    if (m_corner)
        m_corner->update();
}

void DBGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        applyMetrics();
    else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange)
        repaintAll();
}

// The focus changes how the current record looks, and nothing else.
void DBGrid::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    // Assistive tools hear which cell the keys are on, once, after Qt has told them the grid has
    // the focus.
    if (!m_announcing) {
        // Several focus changes before the queued call runs lead to one announcement, and the call
        // checks the focus again because it may have gone by then.
        m_announcing = true;
        QMetaObject::invokeMethod(this, [this] {
            m_announcing = false;
            if (hasFocus())
                announceCurrentCell();
        }, Qt::QueuedConnection);
    }
    if (m_dataSet)
        updateRecord(m_dataSet->recNo());
}

void DBGrid::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    if (m_dataSet)
        updateRecord(m_dataSet->recNo());
}

bool DBGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_corner && event->type() == QEvent::Paint) {
        QPainter painter(m_corner);
        paintCell(painter, m_corner->rect(), 0, 0, Fixed, m_corner);
        // Stops the event here, so the button does not paint its own look over the cell.
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

void DBGrid::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect area = event->rect();
    // Painted first and over the whole area, because the space beyond the last row and column
    // belongs to no cell.
    paintBackground(painter, area);
    QAbstractItemModel* m = model();
    if (!m)
        return;
    const int shown = recordsInView();
    QHeaderView* titles = horizontalHeader();
    if (shown == 0 || titles->count() == 0)
        return;
    // Only the cells the area touches; rows by arithmetic, columns by the title row.
    const int step = rowStep();
    const int firstRow = qMax(0, area.top() / step);
    const int lastRow = qMin(shown - 1, area.bottom() / step);
    int firstColumn = titles->visualIndexAt(area.left());
    int lastColumn = titles->visualIndexAt(area.right());
    // No column lies under a point right of the last one. Starting at count makes the loop empty
    // when the area begins there, while the end of an area reaching past the columns falls back to
    // the last column.
    if (firstColumn < 0)
        firstColumn = area.left() < 0 ? 0 : titles->count();
    if (lastColumn < 0)
        lastColumn = titles->count() - 1;
    QStyleOptionViewItem option;
    // Filled once for the whole pass; only the rectangle changes from cell to cell.
    initViewItemOption(&option);
    const int top = topRow();
    for (int r = firstRow; r <= lastRow; ++r) {
        for (int v = firstColumn; v <= lastColumn; ++v) {
            const int column = titles->logicalIndex(v);
            if (column < 0 || titles->isSectionHidden(column))
                continue;
            const QModelIndex index = m->index(top + r, column, rootIndex());
            option.rect = QRect(columnViewportPosition(column), r * step, columnWidth(column), step);
            if (QAbstractItemDelegate* delegate = itemDelegateForIndex(index))
                delegate->paint(&painter, option, index);
        }
    }
}

void DBGrid::paintBackground(QPainter& painter, const QRect& rect)
{
    painter.fillRect(rect, toQColor(m_color));
}

// Works out the cell's state from the dataset's cursor and the current column. With RowSelect each
// cell of the current record is Selected, but Focused stays with the current column.
void DBGrid::paintDataCell(QPainter& painter, const QRect& rect, const QModelIndex& index)
{
    if (!m_dataSet || index.model() != m_dataSet)
        return;
    const int record = index.row();
    const int dataCol = index.column();
    const int curCol = currentColumn();
    DrawState state;
    if (record == m_dataSet->recNo() && ((m_options & RowSelect) || dataCol == curCol))
        state |= Selected;
    if ((state & Selected) && dataCol == curCol && hasFocus())
        state |= Focused;
    // Saved rather than reset to -1, so that painting a cell from within another one returns to
    // the outer record.
    const int saved = m_activeRecord;
    setActiveRecord(record);
    // Grid coordinates count the indicator column and the title row as well; drawCell takes the
    // column offset off again.
    paintCell(painter, rect, dataCol + indicatorOffset(), record - topRow() + titleOffset(), state, viewport());
    setActiveRecord(saved);
}

void DBGrid::paintHeaderSection(QPainter& painter, const QRect& rect, Qt::Orientation orientation, int logical,
                                QWidget* device)
{
    if (orientation == Qt::Horizontal) {
        paintCell(painter, rect, logical + indicatorOffset(), 0, Fixed, device);
        return;
    }
    // The indicator's sections are the rows in view.
    const int saved = m_activeRecord;
    // A section below the last record gets a number that matches no cursor position, so its cell
    // is drawn without a mark.
    setActiveRecord(topRow() + logical);
    paintCell(painter, rect, 0, logical + titleOffset(), Fixed, device);
    setActiveRecord(saved);
}

// The frame around the drawing of each cell, whether title, indicator or data. The lines take the
// last pixel column and row: a cell of 80 by 19 leaves 79 by 18 for drawCell, and the lines go on
// afterwards, so drawing inside cannot cover them.
void DBGrid::paintCell(QPainter& painter, const QRect& cell, int gridCol, int gridRow, DrawState state,
                       QWidget* device)
{
    const bool colLines = m_options & ColLines;
    const bool rowLines = m_options & RowLines;
    QRect inner = cell;
    if (colLines)
        inner.setRight(inner.right() - 1);
    if (rowLines)
        inner.setBottom(inner.bottom() - 1);
    QWidget* savedDevice = m_paintingWidget;
    m_paintingWidget = device;
    // Kept outside the try, so that the painter and m_paintingWidget are put back and the lines
    // drawn even when drawCell throws.
    painter.save();
    try {
        drawCell(painter, gridCol, gridRow, inner, state);
    } catch (...) {
        // A failing cell (or a draw-event handler) must not take the paint event down with it.
    }
    painter.restore();
    m_paintingWidget = savedDevice;
    if (colLines || rowLines) {
        // One-pixel lines as filled rectangles: the same pixels, without a stroke per cell.
        const QColor line = (state & Fixed) ? toQColor(colors::ButtonShadow) : dataLineColor();
        if (colLines)
            painter.fillRect(QRect(cell.right(), cell.top(), 1, cell.height()), line);
        if (rowLines)
            painter.fillRect(QRect(cell.left(), cell.bottom(), cell.width(), 1), line);
    }
}

// Decides between a fixed cell, an empty one and a data cell. For data, the colours go into the
// painter's brush and pen before anything is drawn, since defaultDrawColumnCell and the handlers
// of the draw events take them from there.
void DBGrid::drawCell(QPainter& painter, int gridCol, int gridRow, const QRect& rect, DrawState state)
{
    const int dataCol = gridCol - indicatorOffset();
    if (state & Fixed) {
        const bool edged = (m_options & ColLines) && (m_options & RowLines) && !m_flat;
        painter.fillRect(rect, toQColor(m_fixedColor));
        // The raised edge takes a pixel on each side, so the title and the mark keep clear of it.
        const QRect inside = edged ? rect.adjusted(1, 1, -1, -1) : rect;
        if ((m_options & Titles) && gridRow == 0) {
            if (dataCol >= 0)
                drawTitle(painter, inside, column(dataCol));
        } else if (dataCol < 0) {
            drawIndicatorMark(painter, inside);
        }
        if (edged)
            drawRaisedEdge(painter, rect);
        return;
    }
    GridColumn* col = column(dataCol);
    if (!col) {
        painter.fillRect(rect, toQColor(m_color));
        return;
    }
    QColor brush = toQColor(col->color());
    QColor pen = toQColor(col->fontColor());
    painter.setFont(col->font());
    if (!hasActiveDataLink()) {
        painter.fillRect(rect, brush);
        return;
    }
    if (isHighlighted(state)) {
        brush = toQColor(colors::Highlight);
        pen = toQColor(colors::HighlightText);
    }
    painter.setBrush(brush);
    painter.setPen(pen);
    // With default drawing off nothing fills the cell here, and its contents are up to the
    // handlers. With it on, the handlers run afterwards and can paint over the text.
    if (m_defaultDrawing)
        defaultDrawColumnCell(painter, rect, dataCol, col, state);
    raiseDrawEvents(painter, rect, dataCol, col, state);
    // Drawn last, so that a handler that fills the cell does not hide it.
    if (wantsFocusRect(state))
        drawFocusRect(painter, rect);
}

bool DBGrid::isHighlighted(DrawState state) const
{
    return (state & Selected) && (hasFocus() || (m_options & AlwaysShowSelection));
}

// Asks the window which widget holds its focus, which stays true of the grid while the window is
// inactive. With AlwaysShowSelection, the rectangle thus remains when the user switches windows,
// but goes when another control in this window has the focus.
bool DBGrid::wantsFocusRect(DrawState state) const
{
    return m_defaultDrawing && (state & Selected) && (hasFocus() || (m_options & AlwaysShowSelection))
           && !(m_options & RowSelect) && updatesEnabled() && window()->focusWidget() == this;
}

void DBGrid::raiseDrawEvents(QPainter& painter, const QRect& rect, int dataCol, GridColumn* column, DrawState state)
{
    // Our columns are always the ones made from the fields, so both events are raised.
    Q_EMIT drawDataCell(painter, rect, column ? column->field() : nullptr, state);
    Q_EMIT drawColumnCell(painter, rect, dataCol, column, state);
}

void DBGrid::defaultDrawColumnCell(QPainter& painter, const QRect& rect, int dataCol, GridColumn* column, DrawState)
{
    // Uses the brush and pen already in the painter, so a handler can change them and call this
    // method to draw the cell in other colours.
    painter.fillRect(rect, painter.brush());
    const QString text = cellText(dataCol);
    if (text.isEmpty())
        return;
    painter.save();
    if (!cellNote(activeRecord(), dataCol).isEmpty()) {
        // Halfway from the text to the background, whatever colours the row has; italics for
        // whoever does not tell the colours apart.
        const QColor ink = painter.pen().color();
        const QColor back = painter.brush().color();
        // The mean of each channel: black ink on a white row gives 127, and white ink on a dark
        // highlight is dimmed towards it in the same way.
        painter.setPen(QColor((ink.red() + back.red()) / 2, (ink.green() + back.green()) / 2, (ink.blue() + back.blue()) / 2));
        QFont italic = painter.font();
        italic.setItalic(true);
        painter.setFont(italic);
    }
    const Qt::Alignment align = (column ? column->alignment() : Qt::Alignment(Qt::AlignLeft)) & Qt::AlignHorizontal_Mask;
    const QRect textRect = rect.adjusted(CellTextMargin, 0, -CellTextMargin, 0);
    const Field* f = column ? column->field() : nullptr;
    // Measured after the font may have become italic, so the cut suits the text as it will be
    // drawn. A number too wide for the cell becomes a row of '#'.
    const QString shown = fitCellText(text, painter.fontMetrics(), textRect.width(), f && isFigure(f->dataType()));
    // Intersected rather than replaced, so the clip of the paint event stays in force.
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.drawText(textRect, int(align | Qt::AlignVCenter | Qt::TextSingleLine), shown);
    painter.restore();
}

void DBGrid::setCellNote(CellNote note)
{
    m_cellNote = std::move(note);
    notesChanged();
}

// Empty when no callback is set or the record is negative, as on an empty dataset, so the callback
// need not expect such a record.
QString DBGrid::cellNote(int record, int dataCol) const
{
    return m_cellNote && record >= 0 ? m_cellNote(record, dataCol) : QString();
}

// To be called as well when the callback would now give other answers. Which cells differ is not
// known, so the whole table is repainted and reported as changed.
void DBGrid::notesChanged()
{
    viewport()->update();
    if (QAccessible::isActive() && m_dataSet && m_dataSet->active() && m_dataSet->rowCount() > 0) {
        QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::DataChanged);
        event.setFirstRow(0);
        event.setFirstColumn(0);
        event.setLastRow(m_dataSet->rowCount() - 1);
        event.setLastColumn(columnCount() - 1);
        QAccessible::updateAccessibility(&event);
    }
}

// Takes the record as an argument and is thus independent of painting. A text 120 with the note
// "late" gives "120（late）".
QString DBGrid::cellFullText(int record, int dataCol) const
{
    const GridColumn* c = column(dataCol);
    const Field* f = c ? c->field() : nullptr;
    if (!f || !hasActiveDataLink() || record < 0 || record >= m_dataSet->rowCount())
        return QString();
    const QString text = f->displayTextOf(m_dataSet->valueAt(record, f->index()));
    const QString note = cellNote(record, dataCol);
    return note.isEmpty() ? text : QStringLiteral("%1（%2）").arg(text, note);
}

// The width at which the title and each value fit uncut. It measures every record, so its cost
// grows with the dataset. A widest text of 60 gives 60 + 4 + 1 + 2 = 67 with both lines and the
// raised edge.
int DBGrid::fullWidth(int dataCol) const
{
    const GridColumn* c = column(dataCol);
    if (!c)
        return 0;
    int widest = QFontMetrics(m_titleFont, viewport()).horizontalAdvance(c->title());
    if (const Field* f = c->field(); f && hasActiveDataLink()) {
        const QFontMetrics fm(c->font(), viewport());
        for (int r = 0; r < m_dataSet->rowCount(); ++r)
            widest = qMax(widest, fm.horizontalAdvance(f->displayTextOf(m_dataSet->valueAt(r, f->index()))));
    }
    const bool edged = (m_options & ColLines) && (m_options & RowLines) && !m_flat; // the title's edge
    return widest + 2 * CellTextMargin + ((m_options & ColLines) ? 1 : 0) + (edged ? 2 : 0);
}

// Gives text when a note exists, or when the value does not fit. With default drawing off there is
// none, as the grid then does not know what the cell shows.
QString DBGrid::cellToolTip(const QModelIndex& index) const
{
    const GridColumn* c = column(index.column());
    const Field* f = c ? c->field() : nullptr;
    if (!f || !hasActiveDataLink() || !m_defaultDrawing || index.model() != m_dataSet)
        return QString();
    if (!cellNote(index.row(), index.column()).isEmpty())
        return cellFullText(index.row(), index.column());
    const QString text = f->displayTextOf(m_dataSet->valueAt(index.row(), f->index()));
    // The same room that painting leaves for the text: a column of 80 with a line has 80 - 1 - 4 =
    // 75. A change to the margins in one place has to be made in both.
    const int width = columnWidth(index.column()) - ((m_options & ColLines) ? 1 : 0) - 2 * CellTextMargin;
    return QFontMetrics(c->font(), viewport()).horizontalAdvance(text) > width ? text : QString();
}

QString DBGrid::titleToolTip(int dataCol) const
{
    const GridColumn* c = column(dataCol);
    if (!c || !(m_options & Titles))
        return QString();
    const QString text = c->title();
    const bool edged = (m_options & ColLines) && (m_options & RowLines) && !m_flat;
    // A title has two pixels less than a data cell when the raised edge is drawn: 80 - 1 - 2 - 4 =
    // 73.
    const int width = columnWidth(dataCol) - ((m_options & ColLines) ? 1 : 0) - (edged ? 2 : 0) - 2 * CellTextMargin;
    return QFontMetrics(m_titleFont, viewport()).horizontalAdvance(text) > width ? text : QString();
}

void DBGrid::drawTitle(QPainter& painter, const QRect& rect, GridColumn* column)
{
    if (!column)
        return;
    const QString text = column->title();
    if (text.isEmpty())
        return;
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setFont(m_titleFont);
    painter.setPen(toQColor(m_titleFontColor));
    const Qt::Alignment align = column->titleAlignment() & Qt::AlignHorizontal_Mask;
    const QRect textRect = rect.adjusted(CellTextMargin, 0, -CellTextMargin, 0);
    painter.drawText(textRect, int(align | Qt::AlignVCenter | Qt::TextSingleLine),
                     fitCellText(text, painter.fontMetrics(), textRect.width(), false));
    painter.restore();
}

// The spoken counterpart of drawIndicatorMark: the same test against the cursor and the same three
// states, for a record given by the caller. Other records get an empty text.
QString DBGrid::indicatorText(int record) const
{
    if (!hasActiveDataLink() || m_dataSet->recNo() < 0 || record != m_dataSet->recNo())
        return QString();
    switch (m_dataSet->state()) {
    case DataSet::State::Edit:
        return QStringLiteral("目前記錄，編輯中");
    case DataSet::State::Insert:
        return QStringLiteral("目前記錄，新增中");
    default:
        return QStringLiteral("目前記錄");
    }
}

void DBGrid::drawIndicatorMark(QPainter& painter, const QRect& rect)
{
    // The active record is the one paintHeaderSection set for this section, so one row at most
    // gets a mark.
    if (!hasActiveDataLink() || m_dataSet->recNo() < 0 || activeRecord() != m_dataSet->recNo())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor ink = toQColor(m_titleFontColor);
    const QPoint c = rect.center();
    switch (m_dataSet->state()) {
    case DataSet::State::Edit: { // an I-beam: the record is being edited
        // Half the height of the stem: an inside height of 16 gives min(12, 9) / 2 = 4, so the
        // stem covers 9 pixels around the centre.
        const int h = qMin(rect.height() - 4, 9) / 2;
        painter.setPen(ink);
        painter.drawLine(c.x(), c.y() - h, c.x(), c.y() + h);
        painter.drawLine(c.x() - 2, c.y() - h, c.x() + 2, c.y() - h);
        painter.drawLine(c.x() - 2, c.y() + h, c.x() + 2, c.y() + h);
        break;
    }
    case DataSet::State::Insert:
        painter.setPen(ink);
        painter.setFont(m_titleFont);
        painter.drawText(rect, Qt::AlignCenter, QStringLiteral("*"));
        break;
    default: { // the current record: a solid triangle pointing at it
        // At least 3, so the triangle stays recognisable in low rows: a height of 8 would give 2.
        // With 4, it runs from 2 pixels left of the centre to 2 right of it.
        const int h = qMax(3, qMin(rect.height() - 4, 9) / 2);
        QPainterPath path;
        const int left = c.x() - h / 2;
        path.moveTo(left, c.y() - h);
        path.lineTo(left + h, c.y());
        path.lineTo(left, c.y() + h);
        path.closeSubpath();
        painter.fillPath(path, ink);
        break;
    }
    }
    painter.restore();
}

void DBGrid::drawFocusRect(QPainter& painter, const QRect& rect)
{
    painter.save();
    painter.setBrush(Qt::NoBrush);
    QPen pen(painter.pen().color(), 1, Qt::DotLine);
    painter.setPen(pen);
    // drawRect with a one-pixel pen reaches one pixel past the width and height, so the rectangle
    // is made smaller to stay inside the cell.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
}

void DBGrid::drawRaisedEdge(QPainter& painter, const QRect& rect)
{
    painter.save();
    painter.setPen(toQColor(colors::ButtonShadow));
    painter.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
    painter.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
    painter.setPen(toQColor(ButtonHighlight));
    // The light lines stop one pixel short of the dark ones, which leaves the top-right and
    // bottom-left corner pixels in the shadow colour.
    painter.drawLine(rect.left(), rect.top(), rect.right() - 1, rect.top());
    painter.drawLine(rect.left(), rect.top(), rect.left(), rect.bottom() - 1);
    painter.restore();
}

} // namespace toolkit
