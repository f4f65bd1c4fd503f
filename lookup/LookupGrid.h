#pragma once

#include "toolkit/widgets/DBGrid.h"

#include <QImage>
#include <QPixmap>

// The lookup dialog's grid: every second record in a second colour, and a picture stretched over
// the grid that shows through the data cells, the indicator column, the current row and the
// alternate rows. The title row stays solid.
class LookupGrid : public toolkit::DBGrid {
    Q_OBJECT
public:
    explicit LookupGrid(QWidget* parent = nullptr);

    QImage backgroundImage() const { return m_image; }
    void setBackgroundImage(const QImage& image);
    toolkit::TColor alternateColor() const { return m_alternateColor; }
    void setAlternateColor(toolkit::TColor color);

protected:
    void drawCell(QPainter& painter, int gridCol, int gridRow, const QRect& rect, DrawState state) override;
    void paintBackground(QPainter& painter, const QRect& rect) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The picture stretched over the whole grid and washed towards the grid's colour.
    const QPixmap& backdrop();
    void drawBackdrop(QPainter& painter, const QRect& rect, const QWidget* device);

    QImage m_image;
    QPixmap m_backdrop;
    toolkit::TColor m_alternateColor = toolkit::colors::LightYellow;
};
