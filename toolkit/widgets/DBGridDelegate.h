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

private:
    DBGrid* m_grid;
};

} // namespace toolkit
