/*
 * Connects Qt's item view machinery to the grid: painting, sizes and tooltip texts are all
 * obtained from DBGrid, and no editor is ever created.
 */
#include "toolkit/widgets/DBGridDelegate.h"

#include "toolkit/widgets/DBGrid.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace toolkit {

DBGridDelegate::DBGridDelegate(DBGrid* grid) : QAbstractItemDelegate(grid), m_grid(grid) {}

void DBGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    m_grid->paintDataCell(*painter, option.rect, index);
}

QSize DBGridDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    // The hint is the width the column already has and the default row height, so the cell's text
    // has no influence on it.
    return QSize(m_grid->columnWidth(index.column()), m_grid->verticalHeader()->defaultSectionSize());
}

QWidget* DBGridDelegate::createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const
{
    return nullptr;
}

bool DBGridDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                               const QModelIndex& index)
{
    if (!event || event->type() != QEvent::ToolTip)
        return QAbstractItemDelegate::helpEvent(event, view, option, index);
    const QString full = index.isValid() ? m_grid->cellToolTip(index) : QString();
    // With nothing to show, a tip left over from a neighbouring cell is taken down. Returning true
    // keeps the event from being handled further as a tooltip request.
    if (full.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // Passing the cell's rectangle makes Qt hide the tip once the mouse leaves that cell.
    QToolTip::showText(event->globalPos(), full, view->viewport(), view->visualRect(index));
    return true;
}

} // namespace toolkit
