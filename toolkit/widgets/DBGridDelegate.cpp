#include "toolkit/widgets/DBGridDelegate.h"

#include "toolkit/widgets/DBGrid.h"

#include <QHeaderView>
#include <QPainter>

namespace toolkit {

DBGridDelegate::DBGridDelegate(DBGrid* grid) : QAbstractItemDelegate(grid), m_grid(grid) {}

void DBGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    m_grid->paintDataCell(*painter, option.rect, index);
}

QSize DBGridDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    return QSize(m_grid->columnWidth(index.column()), m_grid->verticalHeader()->defaultSectionSize());
}

QWidget* DBGridDelegate::createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const
{
    return nullptr;
}

} // namespace toolkit
