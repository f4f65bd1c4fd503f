#pragma once

#include "toolkit/widgets/DBGrid.h"

// A data grid that can paint every second visible data row in a second background and text
// colour. The stripes belong to visible row positions, not to records.
class Tzebdbgrid : public toolkit::DBGrid {
    Q_OBJECT
    Q_PROPERTY(bool Zebra READ zebra WRITE setZebra)
    Q_PROPERTY(uint ZebraColor READ zebraColor WRITE setZebraColor)
    Q_PROPERTY(uint ZebraFontColor READ zebraFontColor WRITE setZebraFontColor)

public:
    explicit Tzebdbgrid(QWidget* parent = nullptr);

    bool zebra() const { return m_zebra; }
    void setZebra(bool on);
    toolkit::TColor zebraColor() const { return m_zebraColor; }
    void setZebraColor(toolkit::TColor color);
    toolkit::TColor zebraFontColor() const { return m_zebraFontColor; }
    void setZebraFontColor(toolkit::TColor color);

protected:
    void drawCell(QPainter& painter, int gridCol, int gridRow, const QRect& rect, DrawState state) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    bool m_zebra = false;
    toolkit::TColor m_zebraColor = toolkit::colors::Aqua;
    toolkit::TColor m_zebraFontColor = toolkit::colors::WindowText;
};
