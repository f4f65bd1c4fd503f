/*
 * Works out how a grid column looks. An optional property that has been set wins; otherwise the
 * getter asks the field or the grid on every call, so an unset one follows later changes there.
 * The setters store the value, then report it through the grid's columnChanged, with true as the
 * second argument when the width may differ.
 */
#include "toolkit/widgets/GridColumn.h"

#include "toolkit/db/DataSet.h"
#include "toolkit/db/Field.h"
#include "toolkit/widgets/DBGrid.h"

namespace toolkit {

GridColumn::GridColumn(DBGrid* grid, int index, const QString& fieldName)
    : m_grid(grid), m_index(index), m_fieldName(fieldName)
{
}

Field* GridColumn::field() const
{
    DataSet* ds = m_grid->dataSet();
    // A column can lie beyond the dataset's last field; title() then falls back to the stored
    // field name and alignment() to the left.
    if (!ds || m_index >= ds->fieldCount())
        return nullptr;
    return ds->field(m_index);
}

QString GridColumn::title() const
{
    if (m_title)
        return *m_title;
    const Field* f = field();
    return f ? f->displayName() : m_fieldName;
}

void GridColumn::setTitle(const QString& title)
{
    m_title = title;
    // A column sized by default is sized for its title too.
    m_grid->columnChanged(this, !m_width);
}

void GridColumn::setTitleAlignment(Qt::Alignment alignment)
{
    m_titleAlignment = alignment;
    m_grid->columnChanged(this, false);
}

Qt::Alignment GridColumn::alignment() const
{
    if (m_alignment)
        return *m_alignment;
    const Field* f = field();
    return f ? f->alignment() : Qt::AlignLeft | Qt::AlignVCenter;
}

void GridColumn::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    m_grid->columnChanged(this, false);
}

TColor GridColumn::color() const
{
    return m_color ? *m_color : m_grid->color();
}

void GridColumn::setColor(TColor color)
{
    m_color = color;
    m_grid->columnChanged(this, false);
}

QFont GridColumn::font() const
{
    return m_font ? *m_font : m_grid->font();
}

void GridColumn::setFont(const QFont& font)
{
    m_font = font;
    // The default width is worked out again only while no width is set; a set one stays whatever
    // the font.
    m_grid->columnChanged(this, !m_width);
}

TColor GridColumn::fontColor() const
{
    return m_fontColor ? *m_fontColor : m_grid->fontColor();
}

void GridColumn::setFontColor(TColor color)
{
    m_fontColor = color;
    m_grid->columnChanged(this, false);
}

int GridColumn::width() const
{
    return m_width ? *m_width : defaultWidth();
}

void GridColumn::setWidth(int width)
{
    // Zero counts as a set width: setWidth(-5) stores 0, and width() then returns 0, not the
    // default.
    width = qMax(0, width);
    // The same width again (a press fits the column after every press) repaints nothing.
    if (m_width && *m_width == width)
        return;
    m_width = width;
    m_grid->columnChanged(this, true);
}

int GridColumn::defaultWidth() const
{
    return m_grid->defaultColumnWidth(this);
}

} // namespace toolkit
