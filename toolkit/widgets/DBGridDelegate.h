#pragma once

#include <QAbstractItemDelegate>

namespace toolkit {

class DBGrid;

// Hands the painting of every data cell to the grid's drawCell. The grid never edits in place.
class DBGridDelegate : public QAbstractItemDelegate {
    Q_OBJECT
public:
    explicit DBGridDelegate(DBGrid* grid);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    // A cell that shows only part of its text has the whole text as its tooltip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    DBGrid* m_grid;
};

} // namespace toolkit
