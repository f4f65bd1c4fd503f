/*
 * Draws the title row or the indicator column of a grid and turns mouse input into section
 * signals. The vertical header runs on a DBGridRows model of its own and turns away the grid's
 * model, selection and root index, while the horizontal one accepts them. Painting walks the
 * exposed sections and leaves each to the grid's paintHeaderSection(). Mouse events go to
 * QHeaderView while sections can be resized; otherwise m_pressed carries the section from press to
 * release, where a click is decided.
 */
#include "toolkit/widgets/DBGridHeader.h"

#include "toolkit/widgets/DBGrid.h"
#include "toolkit/widgets/DBGridRows.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

namespace toolkit {

DBGridHeader::DBGridHeader(Qt::Orientation orientation, DBGrid* grid)
    : QHeaderView(orientation, grid), m_grid(grid)
{
    setSectionsMovable(false);
    setHighlightSections(false);
    // Only the vertical header gets m_rows. The setters below test that pointer to tell the two
    // orientations apart.
    if (orientation == Qt::Vertical) {
        m_rows = new DBGridRows(this);
        QHeaderView::setModel(m_rows);
    }
}

void DBGridHeader::setModel(QAbstractItemModel* model)
{
    // The indicator column keeps its rows in view whatever the grid shows.
    if (m_rows) {
        if (this->model() != m_rows)
            QHeaderView::setModel(m_rows);
        return;
    }
    QHeaderView::setModel(model);
}

void DBGridHeader::setSelectionModel(QItemSelectionModel* selectionModel)
{
    // The grid's selection is over the dataset, not over the rows in view.
    if (m_rows && selectionModel && selectionModel->model() != m_rows)
        return;
    QHeaderView::setSelectionModel(selectionModel);
}

void DBGridHeader::setRootIndex(const QModelIndex& index)
{
    // An invalid index belongs to no model and stands for the top level, so it is let through.
    if (m_rows && index.isValid() && index.model() != m_rows)
        return;
    QHeaderView::setRootIndex(index);
}

void DBGridHeader::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect area = event->rect();
    // Beyond the last section lies the grid's own colour, as in the data area.
    painter.fillRect(area, toQColor(m_grid->color()));
    if (count() == 0)
        return;
    const bool horizontal = orientation() == Qt::Horizontal;
    // These are visual positions, -1 where no section lies. With three sections of 100 pixels and
    // an area from 250 to 400, first is 2 and last is -1, which is then set to 2.
    int first = visualIndexAt(horizontal ? area.left() : area.top());
    int last = visualIndexAt(horizontal ? area.right() : area.bottom());
    if (first < 0)
        return; // the area lies beyond the last section
    if (last < 0)
        last = count() - 1;
    // Rows in view past the last record are empty.
    if (!horizontal)
        last = qMin(last, m_grid->recordsInView() - 1);
    for (int v = first; v <= last; ++v) {
        // The loop counts visual positions, while sizes, hidden state and the grid's painting go
        // by logical index.
        const int logical = logicalIndex(v);
        if (isSectionHidden(logical))
            continue;
        const int pos = sectionViewportPosition(logical);
        const int size = sectionSize(logical);
        const QRect r = horizontal ? QRect(pos, 0, size, viewport()->height())
                                   : QRect(0, pos, viewport()->width(), size);
        m_grid->paintHeaderSection(painter, r, orientation(), logical, viewport());
    }
}

bool DBGridHeader::resizable() const
{
    // The mode of section 0 stands for the whole header. The count is tested first because an
    // empty header has no section 0 to ask.
    return count() > 0 && sectionResizeMode(0) == QHeaderView::Interactive;
}

// Without resizing, a press anywhere in a section is a press on it, its edges included.
void DBGridHeader::mousePressEvent(QMouseEvent* event)
{
    if (resizable()) {
        QHeaderView::mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // The section is remembered even when sections are not clickable; only the signal is held
    // back. Outside all sections it is -1.
    m_pressed = logicalIndexAt(event->position().toPoint());
    if (m_pressed >= 0 && sectionsClickable())
        Q_EMIT sectionPressed(m_pressed);
}

void DBGridHeader::mouseMoveEvent(QMouseEvent* event)
{
    if (resizable())
        QHeaderView::mouseMoveEvent(event);
}

void DBGridHeader::mouseReleaseEvent(QMouseEvent* event)
{
    if (resizable()) {
        QHeaderView::mouseReleaseEvent(event);
        return;
    }
    // The press is cleared before the signal goes out, so code run by sectionClicked finds no
    // press pending. Releasing over another section ends the press without a click.
    const int pressed = m_pressed;
    m_pressed = -1;
    if (event->button() == Qt::LeftButton && pressed >= 0 && sectionsClickable()
        && logicalIndexAt(event->position().toPoint()) == pressed)
        Q_EMIT sectionClicked(pressed);
}

bool DBGridHeader::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QHeaderView::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const int logical = logicalIndexAt(help->pos());
    // Only titles have tooltips. A point beyond the last section also leaves the text empty, so
    // the logical index is valid wherever a tip is shown below.
    const QString full = orientation() == Qt::Horizontal && logical >= 0 ? m_grid->titleToolTip(logical) : QString();
    if (full.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    const QRect section(sectionViewportPosition(logical), 0, sectionSize(logical), viewport()->height());
    QToolTip::showText(help->globalPos(), full, viewport(), section);
    return true;
}

} // namespace toolkit
