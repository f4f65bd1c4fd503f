#pragma once

#include <QAccessibleWidget>
#include <QHash>

namespace toolkit {

class DBGrid;

// A DBGrid for assistive tools, as it is painted: the column titles as column headers, the
// indicator's meaning as row headers, the current record's row as the selected one. Children in
// rows, the title row first, each row led by its indicator cell (the numbering item views use):
// child (r + 1) * (columns + 1) + (c + 1) is the cell of record r, column c.
class DBGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit DBGridAccessible(DBGrid* grid);
    ~DBGridAccessible() override;

    // The factory the grid installs.
    static QAccessibleInterface* create(const QString& key, QObject* object);

    void* interface_cast(QAccessible::InterfaceType t) override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    QAccessibleInterface* caption() const override;
    QAccessibleInterface* summary() const override;
    QAccessibleInterface* cellAt(int row, int column) const override;
    int columnCount() const override;
    int rowCount() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedCellCount() const override;
    int selectedColumnCount() const override;
    int selectedRowCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QList<int> selectedColumns() const override;
    QList<int> selectedRows() const override;
    bool isColumnSelected(int column) const override;
    bool isRowSelected(int row) const override;
    // Selecting a row moves the cursor to its record; nothing else can be selected or unselected.
    bool selectRow(int row) override;
    bool selectColumn(int column) override;
    bool unselectRow(int row) override;
    bool unselectColumn(int column) override;
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

    // Child indexes: the title of a column, the indicator of a record, a cell (-1: title row,
    // indicator column).
    static int childIndex(const DBGrid* grid, int record, int column);

private:
    DBGrid* grid() const;
    void dropChildren() const;

    mutable QHash<int, QAccessible::Id> m_children;
    mutable int m_childColumns = -1; // the column count the children were made for
};

} // namespace toolkit
