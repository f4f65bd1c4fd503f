#pragma once

#include <QAbstractTableModel>

namespace toolkit {

// The rows of a DBGrid's indicator column: one per row that fits in the grid, not one per record.
// Row i is the i-th row in view; the grid works out the record it shows. So giving the grid a
// dataset costs the same whether it has ten records or ten million.
class DBGridRows : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DBGridRows(QObject* parent);

    void setCount(int rows);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    int m_count = 0;
};

} // namespace toolkit
