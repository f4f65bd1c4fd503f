/*
 * Presents a DBGrid to assistive tools as a table whose cells are objects built on demand. An
 * index is split into record and column, a cell object is made for that place and registered with
 * QAccessible, and its id is kept so that the next request gets the same object. Hit testing,
 * focus and table lookups end in child(), so they share those objects. Selection is not stored but
 * worked out from the dataset's current record, which selectRow() moves. Kept children are dropped
 * when the table changes shape, since their indexes would then name other places.
 */
#include "toolkit/widgets/DBGridAccessible.h"

#include "toolkit/app/Guard.h"
#include "toolkit/db/DataSet.h"
#include "toolkit/widgets/DBGrid.h"
#include "toolkit/widgets/DBGridCellAccessible.h"

#include <QHeaderView>

namespace toolkit {

namespace {
using Kind = DBGridCellAccessible::Kind;

// A missing grid and a grid without a model both count as zero rows, so callers may pass grid()
// without a check.
int modelRows(const DBGrid* g)
{
    return g && g->model() ? g->model()->rowCount() : 0;
}

int modelColumns(const DBGrid* g)
{
    return g && g->model() ? g->model()->columnCount() : 0;
}

// The record number is a row of the table only while the grid's model is the dataset itself. In
// other cases -1 means that no row is current, and so none is selected.
int currentRecord(const DBGrid* g)
{
    const DataSet* ds = g ? g->dataSet() : nullptr;
    return ds && ds->active() && g->model() == ds ? ds->recNo() : -1;
}
} // namespace

DBGridAccessible::DBGridAccessible(DBGrid* grid) : QAccessibleWidget(grid, QAccessible::Table) {}

DBGridAccessible::~DBGridAccessible()
{
    // The cells are registered with QAccessible, which would keep them after this object is gone
    // if they were not deleted by id here.
    dropChildren();
}

QAccessibleInterface* DBGridAccessible::create(const QString&, QObject* object)
{
    if (auto* g = qobject_cast<DBGrid*>(object))
        return new DBGridAccessible(g);
    // A null result lets QAccessible go on to the other installed factories.
    return nullptr;
}

DBGrid* DBGridAccessible::grid() const
{
    // Null once the grid is being destroyed: then it has no rows, columns or children.
    return isValid() ? static_cast<DBGrid*>(widget()) : nullptr;
}

// Deletes the interfaces as well as the ids, so pointers obtained from child() earlier must not be
// used afterwards. It is const because child() calls it, which is why the members it changes are
// mutable.
void DBGridAccessible::dropChildren() const
{
    for (QAccessible::Id id : std::as_const(m_children))
        QAccessible::deleteAccessibleInterface(id);
    m_children.clear();
}

void* DBGridAccessible::interface_cast(QAccessible::InterfaceType t)
{
    // The cast matters: with two base classes the table part lies at another address than the
    // object's start, and the caller gets only a void pointer.
    if (t == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

// With 3 columns a row takes 4 indexes: the title of column 1 is 0 * 4 + 2 = 2, the indicator of
// record 0 is 1 * 4 + 0 = 4, and its cell in column 1 is 1 * 4 + 2 = 6.
int DBGridAccessible::childIndex(const DBGrid* g, int record, int column)
{
    return (record + 1) * (modelColumns(g) + 1) + column + 1;
}

int DBGridAccessible::childCount() const
{
    // 5 records and 3 columns make 6 * 4 = 24 children. Without records the title row is still
    // there.
    return (modelRows(grid()) + 1) * (modelColumns(grid()) + 1);
}

QAccessibleInterface* DBGridAccessible::child(int index) const
{
    if (!grid() || index < 0 || index >= childCount())
        return nullptr;
    const int columns = modelColumns(grid());
    // The column count is the stride of the numbering. Index 6 is record 0, column 1 with 3
    // columns, but record 0, column 0 with 4. A new row count leaves the existing indexes where
    // they are.
    if (columns != m_childColumns) {
        // Indexes mean other places now.
        dropChildren();
        m_childColumns = columns;
    }
    if (const auto found = m_children.constFind(index); found != m_children.constEnd())
        return QAccessible::accessibleInterface(*found);
    // The reverse of childIndex(). With 3 columns, index 6 gives 6 / 4 - 1 = 0 and 6 % 4 - 1 = 1,
    // and index 2 gives record -1, column 1, a title.
    const int record = index / (columns + 1) - 1;
    const int column = index % (columns + 1) - 1;
    Kind kind = Kind::Cell;
    if (record < 0)
        kind = column < 0 ? Kind::Corner : Kind::ColumnHeader;
    else if (column < 0)
        kind = Kind::RowHeader;
    auto* cell = new DBGridCellAccessible(grid(), kind, record, column);
    // From here QAccessible owns the cell. It must be deleted through its id, as dropChildren()
    // does, and not directly.
    const QAccessible::Id id = QAccessible::registerAccessibleInterface(cell);
    m_children.insert(index, id);
    return cell;
}

int DBGridAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const auto* cell = dynamic_cast<const DBGridCellAccessible*>(child);
    // A foreign interface, a cell of another grid or a cell whose row or column has since gone has
    // no index here.
    if (!cell || !grid() || cell->grid() != grid() || !cell->isValid())
        return -1;
    return childIndex(grid(), cell->rowIndex(), cell->columnIndex());
}

QAccessibleInterface* DBGridAccessible::childAt(int x, int y) const
{
    const DBGrid* g = grid();
    if (!g)
        return nullptr;
    // The point is in screen coordinates and is mapped anew for each part it is tested against,
    // because the data area and both headers each have their own origin.
    const QPoint global(x, y);
    const QWidget* viewport = g->viewport();
    const QHeaderView* titles = g->horizontalHeader();
    const QHeaderView* indicators = g->verticalHeader();
    if (viewport->rect().contains(viewport->mapFromGlobal(global))) {
        const QModelIndex i = g->indexAt(viewport->mapFromGlobal(global));
        return i.isValid() ? child(childIndex(g, i.row(), i.column())) : nullptr;
    }
    if (titles->isVisible() && titles->rect().contains(titles->mapFromGlobal(global))) {
        const int c = titles->logicalIndexAt(titles->mapFromGlobal(global));
        // Past the last title the logical index is -1, which childIndex() would take for the
        // corner.
        return c >= 0 && c < modelColumns(g) ? child(childIndex(g, -1, c)) : nullptr;
    }
    if (indicators->isVisible() && indicators->rect().contains(indicators->mapFromGlobal(global))) {
        // The indicator column has a section per row in view, not per record.
        const int r = g->rowAt(indicators->mapFromGlobal(global).y());
        return r >= 0 && r < modelRows(g) ? child(childIndex(g, r, -1)) : nullptr;
    }
    if (titles->isVisible() && indicators->isVisible()) {
        // The corner is tested last, as a rectangle in the grid's coordinates made of the
        // indicators' horizontal extent and the titles' vertical one. It exists only where both
        // headers show, and its index is 0.
        const QRect corner(indicators->x(), titles->y(), indicators->width(), titles->height());
        if (corner.contains(g->mapFromGlobal(global)))
            return child(0);
    }
    return nullptr;
}

QAccessibleInterface* DBGridAccessible::focusChild() const
{
    if (!grid())
        return nullptr;
    const QModelIndex cur = grid()->currentIndex();
    // The current cell counts as focused only while the grid itself has the keyboard focus.
    if (!cur.isValid() || !grid()->hasFocus())
        return nullptr;
    return child(childIndex(grid(), cur.row(), cur.column()));
}

QAccessibleInterface* DBGridAccessible::caption() const
{
    return nullptr;
}

QAccessibleInterface* DBGridAccessible::summary() const
{
    return nullptr;
}

QAccessibleInterface* DBGridAccessible::cellAt(int row, int column) const
{
    // Without this check a wrong column would land in another row: with 3 columns, row 0 and
    // column 3 give index 8, the indicator of record 1. A value of -1 would give a header cell.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return nullptr;
    return child(childIndex(grid(), row, column));
}

int DBGridAccessible::columnCount() const
{
    return modelColumns(grid());
}

int DBGridAccessible::rowCount() const
{
    return modelRows(grid());
}

QString DBGridAccessible::columnDescription(int column) const
{
    const GridColumn* c = grid() ? grid()->column(column) : nullptr;
    return c && column < columnCount() ? c->title() : QString();
}

QString DBGridAccessible::rowDescription(int row) const
{
    return grid() ? grid()->indicatorText(row) : QString();
}

int DBGridAccessible::selectedCellCount() const
{
    // Selection goes by whole rows, so the selected cells are those of the current record, one per
    // column.
    return currentRecord(grid()) >= 0 ? columnCount() : 0;
}

int DBGridAccessible::selectedColumnCount() const
{
    // A whole column is selected only when the grid has a single row.
    return currentRecord(grid()) >= 0 && rowCount() == 1 ? columnCount() : 0;
}

int DBGridAccessible::selectedRowCount() const
{
    return currentRecord(grid()) >= 0 ? 1 : 0;
}

QList<QAccessibleInterface*> DBGridAccessible::selectedCells() const
{
    QList<QAccessibleInterface*> cells;
    const int record = currentRecord(grid());
    if (record < 0)
        return cells;
    for (int c = 0; c < columnCount(); ++c)
        cells << cellAt(record, c);
    return cells;
}

QList<int> DBGridAccessible::selectedColumns() const
{
    QList<int> columns;
    if (selectedColumnCount() > 0)
        for (int c = 0; c < columnCount(); ++c)
            columns << c;
    return columns;
}

QList<int> DBGridAccessible::selectedRows() const
{
    const int record = currentRecord(grid());
    return record >= 0 ? QList<int>{record} : QList<int>();
}

bool DBGridAccessible::isColumnSelected(int column) const
{
    return selectedColumnCount() > 0 && column >= 0 && column < columnCount();
}

bool DBGridAccessible::isRowSelected(int row) const
{
    // The test for a negative row is needed because -1 is also the answer for no current record
    // and would compare equal.
    return row >= 0 && row == currentRecord(grid());
}

bool DBGridAccessible::selectRow(int row)
{
    DataSet* ds = grid() ? grid()->dataSet() : nullptr;
    if (!ds || !ds->active() || row < 0 || row >= rowCount())
        return false;
    // Success takes both a true result from guard() and the dataset standing on the wanted row
    // afterwards, so a move that ends on another record returns false.
    return guard(grid(), [&] { ds->setRecNo(row); }) && ds->recNo() == row;
}

bool DBGridAccessible::selectColumn(int)
{
    return false;
}

bool DBGridAccessible::unselectRow(int)
{
    return false;
}

bool DBGridAccessible::unselectColumn(int)
{
    return false;
}

// This also catches what child() cannot notice by itself, such as a model reset that leaves the
// column count the same.
void DBGridAccessible::modelChange(QAccessibleTableModelChangeEvent* event)
{
    // Cells read the grid at their place; only a change of shape moves places.
    if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged)
        dropChildren();
}

} // namespace toolkit
