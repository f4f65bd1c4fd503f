#pragma once

#include "toolkit/app/Color.h"

#include <QFont>
#include <QString>

#include <optional>

namespace toolkit {

class DBGrid;
class Field;

// One column of a DBGrid, bound by position to the field of the same position. Whatever is not set
// on the column follows its field (title, alignment) or the grid (colour, font, font colour).
class GridColumn {
public:
    GridColumn(DBGrid* grid, int index, const QString& fieldName);

    DBGrid* grid() const { return m_grid; }
    int index() const { return m_index; }
    QString fieldName() const { return m_fieldName; }
    // The field at this position of the grid's dataset; null when it has none.
    Field* field() const;

    QString title() const;
    void setTitle(const QString& title);
    Qt::Alignment titleAlignment() const { return m_titleAlignment; }
    void setTitleAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const;
    void setAlignment(Qt::Alignment alignment);
    TColor color() const;
    void setColor(TColor color);
    QFont font() const;
    void setFont(const QFont& font);
    TColor fontColor() const;
    void setFontColor(TColor color);
    int width() const;
    void setWidth(int width);

private:
    friend class DBGrid;
    int defaultWidth() const;

    DBGrid* m_grid;
    int m_index;
    QString m_fieldName;
    std::optional<QString> m_title;
    Qt::Alignment m_titleAlignment = Qt::AlignLeft;
    std::optional<Qt::Alignment> m_alignment;
    std::optional<TColor> m_color;
    std::optional<QFont> m_font;
    std::optional<TColor> m_fontColor;
    std::optional<int> m_width;
};

} // namespace toolkit
