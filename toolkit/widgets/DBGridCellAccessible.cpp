/*
 * Answers assistive tools' questions about a single place in the grid, for four kinds of place
 * told apart by a switch on the kind. A tool may hold such an object while records vanish, columns
 * change or the grid is destroyed, so name, rectangle, state, value and selection are worked out
 * only after isValid() has passed. Positions come from the grid's row arithmetic and its two
 * headers, and are given in global screen coordinates. The way to other cells leads through the
 * grid's own accessible interface, which serves as both parent and table.
 */
#include "toolkit/widgets/DBGridCellAccessible.h"

#include "toolkit/db/DataSet.h"
#include "toolkit/db/Field.h"
#include "toolkit/widgets/DBGrid.h"
#include "toolkit/widgets/DBGridAccessible.h"

#include <QHeaderView>
#include <QWindow>

#include <limits>

namespace toolkit {

DBGridCellAccessible::DBGridCellAccessible(DBGrid* grid, Kind kind, int record, int column)
    : m_grid(grid), m_kind(kind), m_record(record), m_column(column)
{
}

bool DBGridCellAccessible::isValid() const
{
    // The grid pointer is a QPointer and turns null when the grid is destroyed, so a cell that
    // outlives its grid reports itself invalid instead of reaching into freed memory.
    if (!m_grid || !m_grid->model())
        return false;
    const QAbstractItemModel* m = m_grid->model();
    // Only the upper bounds are tested, so the -1 of titles and indicators passes. With 5 records,
    // record 4 is valid and record 5 is not; a title stays valid at 0 records as long as its
    // column exists.
    return m_record < m->rowCount() && m_column < m->columnCount();
}

QObject* DBGridCellAccessible::object() const
{
    return nullptr;
}

QWindow* DBGridCellAccessible::window() const
{
    // The handle is null until the top-level widget has a native window.
    return m_grid ? m_grid->window()->windowHandle() : nullptr;
}

QAccessibleInterface* DBGridCellAccessible::parent() const
{
    return m_grid ? QAccessible::queryAccessibleInterface(m_grid.data()) : nullptr;
}

QAccessibleInterface* DBGridCellAccessible::child(int) const
{
    return nullptr;
}

int DBGridCellAccessible::childCount() const
{
    return 0;
}

int DBGridCellAccessible::indexOfChild(const QAccessibleInterface*) const
{
    return -1;
}

QAccessibleInterface* DBGridCellAccessible::childAt(int, int) const
{
    return nullptr;
}

QString DBGridCellAccessible::text(QAccessible::Text t) const
{
    if (!isValid() || t != QAccessible::Name)
        return QString();
    switch (m_kind) {
    case Kind::Cell: {
        // The whole text, also where the cell shows the overflow sign or an elided text.
        return m_grid->cellFullText(m_record, m_column);
    }
    case Kind::ColumnHeader: {
        const GridColumn* c = m_grid->column(m_column);
        return c ? c->title() : QString();
    }
    case Kind::RowHeader:
        return m_grid->indicatorText(m_record);
    case Kind::Corner:
        break;
    }
    return QString();
}

void DBGridCellAccessible::setText(QAccessible::Text, const QString&)
{
}

QRect DBGridCellAccessible::rect() const
{
    if (!isValid())
        return QRect();
    const QHeaderView* titles = m_grid->horizontalHeader();
    const QHeaderView* indicators = m_grid->verticalHeader();
    switch (m_kind) {
    case Kind::Cell: {
        const QRect r = m_grid->visualRect(m_grid->model()->index(m_record, m_column));
        // The visual rectangle is in viewport coordinates, hence the mapping; a null one is passed
        // on without being given a screen position.
        return r.isNull() ? r : QRect(m_grid->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    case Kind::ColumnHeader:
        return QRect(titles->mapToGlobal(QPoint(titles->sectionViewportPosition(m_column), 0)),
                     QSize(titles->sectionSize(m_column), titles->height()));
    case Kind::RowHeader: {
        // The indicator column has a section per row in view, not per record.
        const int y = m_grid->rowViewportPosition(m_record);
        // The height is 0 when there is no such record, and the cell then has no rectangle.
        const int h = m_grid->rowHeight(m_record);
        if (h <= 0)
            return QRect();
        return QRect(indicators->mapToGlobal(QPoint(0, y)), QSize(indicators->width(), h));
    }
    case Kind::Corner:
        // Both headers are children of the grid, so their x and y are already in its coordinates.
        return QRect(m_grid->mapToGlobal(QPoint(indicators->x(), titles->y())), QSize(indicators->width(), titles->height()));
    }
    return QRect();
}

QAccessible::Role DBGridCellAccessible::role() const
{
    switch (m_kind) {
    case Kind::Cell:
        return QAccessible::Cell;
    case Kind::ColumnHeader:
        return QAccessible::ColumnHeader;
    case Kind::RowHeader:
        return QAccessible::RowHeader;
    case Kind::Corner:
        break;
    }
    return QAccessible::Pane;
}

QAccessible::State DBGridCellAccessible::state() const
{
    QAccessible::State st;
    // This has to come first: the code below uses m_grid without testing it again.
    if (!isValid()) {
        st.invalid = true;
        return st;
    }
    st.readOnly = true;
    const QHeaderView* titles = m_grid->horizontalHeader();
    const QHeaderView* indicators = m_grid->verticalHeader();
    // Titles and indicators lie outside the viewport, so they are tested against the whole grid,
    // in global coordinates as rect() returns.
    const QRect shown(m_grid->mapToGlobal(QPoint(0, 0)), m_grid->size());
    switch (m_kind) {
    case Kind::Cell: {
        st.selectable = true;
        st.focusable = true;
        // Selection covers the row, focus one cell: with record 3 and column 1 current, every cell
        // of row 3 is selected but just column 1 can be focused.
        st.selected = isSelected();
        const QModelIndex cur = m_grid->currentIndex();
        st.focused = m_grid->hasFocus() && cur.row() == m_record && cur.column() == m_column;
        // Tested against the viewport, not the grid, so that a cell scrolled beneath a header
        // counts as invisible.
        st.invisible = !m_grid->isVisible() || !rect().intersects(QRect(m_grid->viewport()->mapToGlobal(QPoint(0, 0)),
                                                                          m_grid->viewport()->size()));
        break;
    }
    case Kind::ColumnHeader:
        st.invisible = !titles->isVisible() || !rect().intersects(shown);
        break;
    case Kind::RowHeader:
        st.invisible = !indicators->isVisible() || !rect().intersects(shown);
        break;
    case Kind::Corner:
        st.invisible = !titles->isVisible() || !indicators->isVisible();
        break;
    }
    if (!m_grid->isEnabled())
        st.disabled = true;
    return st;
}

void* DBGridCellAccessible::interface_cast(QAccessible::InterfaceType t)
{
    // The casts matter: with several base classes each interface sits at its own address within
    // the object, and the caller gets a bare void pointer, so returning plain "this" would hand
    // out the wrong one.
    if (t == QAccessible::TableCellInterface && m_kind == Kind::Cell)
        return static_cast<QAccessibleTableCellInterface*>(this);
    if (t == QAccessible::ValueInterface && m_kind == Kind::Cell && isValid() && field() && isNumeric(field()->dataType()))
        return static_cast<QAccessibleValueInterface*>(this);
    return nullptr;
}

const Field* DBGridCellAccessible::field() const
{
    const GridColumn* c = m_grid ? m_grid->column(m_column) : nullptr;
    return c ? c->field() : nullptr;
}

QVariant DBGridCellAccessible::currentValue() const
{
    const Field* f = isValid() ? field() : nullptr;
    const DataSet* ds = m_grid ? m_grid->dataSet() : nullptr;
    if (!f || !ds || !isNumeric(f->dataType()))
        return QVariant();
    // Read by record and field index, so the answer belongs to this cell's record wherever the
    // dataset's cursor stands.
    const QVariant v = ds->valueAt(m_record, f->index());
    bool ok = false;
    const double d = v.toDouble(&ok);
    // Null is tested apart from the conversion, since a null number can convert to 0 successfully;
    // an empty cell thus has no value rather than 0.
    return v.isNull() || !ok ? QVariant() : QVariant(d);
}

void DBGridCellAccessible::setCurrentValue(const QVariant&)
{
}

QVariant DBGridCellAccessible::maximumValue() const
{
    return std::numeric_limits<double>::max();
}

QVariant DBGridCellAccessible::minimumValue() const
{
    // lowest() is the most negative double; min() would be the smallest positive one.
    return std::numeric_limits<double>::lowest();
}

QVariant DBGridCellAccessible::minimumStepSize() const
{
    return 0.0;
}

bool DBGridCellAccessible::isSelected() const
{
    if (!isValid() || m_kind != Kind::Cell)
        return false;
    // The current record's row, which the grid highlights and the indicator points at.
    const DataSet* ds = m_grid->dataSet();
    // While the grid's model is not this dataset, record numbers of the two can't be compared, so
    // nothing counts as selected. recNo() is matched directly with the model row.
    return ds && ds->active() && m_grid->model() == ds && ds->recNo() == m_record;
}

QList<QAccessibleInterface*> DBGridCellAccessible::columnHeaderCells() const
{
    QAccessibleInterface* t = table();
    if (!isValid() || !t)
        return {};
    // Record -1 means the title row: with 4 columns, the title of column 2 is child (-1 + 1) * 5 +
    // 3 = 3.
    QAccessibleInterface* header = t->child(DBGridAccessible::childIndex(m_grid, -1, m_column));
    return header ? QList<QAccessibleInterface*>{header} : QList<QAccessibleInterface*>();
}

QList<QAccessibleInterface*> DBGridCellAccessible::rowHeaderCells() const
{
    QAccessibleInterface* t = table();
    if (!isValid() || !t)
        return {};
    // Column -1 means the indicator: with 4 columns, that of record 2 is child (2 + 1) * 5 + 0 =
    // 15.
    QAccessibleInterface* header = t->child(DBGridAccessible::childIndex(m_grid, m_record, -1));
    return header ? QList<QAccessibleInterface*>{header} : QList<QAccessibleInterface*>();
}

int DBGridCellAccessible::columnIndex() const
{
    return m_column;
}

int DBGridCellAccessible::rowIndex() const
{
    return m_record;
}

int DBGridCellAccessible::columnExtent() const
{
    return 1;
}

int DBGridCellAccessible::rowExtent() const
{
    return 1;
}

QAccessibleInterface* DBGridCellAccessible::table() const
{
    return parent();
}

} // namespace toolkit
