/*
 * Keeps a row count and reports each change of it to the attached views as rows added or removed
 * at the end; the cells themselves carry no data.
 */
#include "toolkit/widgets/DBGridRows.h"

namespace toolkit {

DBGridRows::DBGridRows(QObject* parent) : QAbstractTableModel(parent) {}

void DBGridRows::setCount(int rows)
{
    rows = qMax(0, rows);
    if (rows > m_count) {
        // Both bounds are inclusive: growing from 3 rows to 5 announces rows 3 to 4.
        beginInsertRows(QModelIndex(), m_count, rows - 1);
        m_count = rows;
        endInsertRows();
    } else if (rows < m_count) {
        beginRemoveRows(QModelIndex(), rows, m_count - 1);
        m_count = rows;
        endRemoveRows();
    }
}

int DBGridRows::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_count;
}

int DBGridRows::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant DBGridRows::data(const QModelIndex&, int) const
{
    return QVariant();
}

} // namespace toolkit
