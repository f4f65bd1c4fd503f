#pragma once

#include <QHeaderView>

namespace toolkit {

class DBGrid;
class DBGridRows;

// The title row (horizontal) or the indicator column (vertical) of a DBGrid. Its sections are
// painted by the grid's drawCell, so that title and indicator cells look the same in every grid.
// The title row has a section per column of the dataset; the indicator column has one per row in
// view (DBGridRows), whatever the dataset the grid is given, and never scrolls: the grid says
// which record each of them shows.
class DBGridHeader : public QHeaderView {
    Q_OBJECT
public:
    DBGridHeader(Qt::Orientation orientation, DBGrid* grid);

    void setModel(QAbstractItemModel* model) override;
    void setSelectionModel(QItemSelectionModel* selectionModel) override;
    void setRootIndex(const QModelIndex& index) override;
    // The indicator column's rows; null for the title row.
    DBGridRows* rows() const { return m_rows; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // A title that shows only part of its text has the whole text as its tooltip.
    bool viewportEvent(QEvent* event) override;

private:
    // Sections the user can resize: then the edges of a section are its resize grips.
    bool resizable() const;

    DBGrid* m_grid;
    DBGridRows* m_rows = nullptr;
    int m_pressed = -1;
};

} // namespace toolkit
