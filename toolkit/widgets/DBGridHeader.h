#pragma once

#include <QHeaderView>

namespace toolkit {

class DBGrid;

// The title row (horizontal) or the indicator column (vertical) of a DBGrid. Its sections are
// painted by the grid's drawCell, so that title and indicator cells look the same in every grid.
class DBGridHeader : public QHeaderView {
    Q_OBJECT
public:
    DBGridHeader(Qt::Orientation orientation, DBGrid* grid);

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
    int m_pressed = -1;
};

} // namespace toolkit
