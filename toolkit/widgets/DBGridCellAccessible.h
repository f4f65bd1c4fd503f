#pragma once

#include <QAccessibleInterface>
#include <QPointer>

namespace toolkit {

class DBGrid;
class Field;

// One cell of a DBGrid for assistive tools: a data cell (its whole text, also where it shows
// "###" or "…"), a column title, a record's indicator cell, or the corner above the indicators.
// It reads the grid at its place each time, so it never holds a stale value. A cell of a numeric
// field also has its number as its value, which assistive tools are told of when it changes.
class DBGridCellAccessible : public QAccessibleInterface,
                             public QAccessibleTableCellInterface,
                             public QAccessibleValueInterface {
public:
    enum class Kind { Cell, ColumnHeader, RowHeader, Corner };

    // record -1 for the title row, column -1 for the indicator column.
    DBGridCellAccessible(DBGrid* grid, Kind kind, int record, int column);

    Kind kind() const { return m_kind; }
    DBGrid* grid() const { return m_grid; }

    bool isValid() const override;
    QObject* object() const override;
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType t) override;

    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override;
    int columnIndex() const override;
    int rowIndex() const override;
    int columnExtent() const override;
    int rowExtent() const override;
    QAccessibleInterface* table() const override;

    // The value of a numeric cell; read only.
    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

private:
    const Field* field() const;

    QPointer<DBGrid> m_grid;
    Kind m_kind;
    int m_record;
    int m_column;
};

} // namespace toolkit
