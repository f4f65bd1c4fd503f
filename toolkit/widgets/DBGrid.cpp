#include "toolkit/widgets/DBGrid.h"

#include "toolkit/app/Guard.h"
#include "toolkit/data/DataSet.h"
#include "toolkit/data/DataSource.h"
#include "toolkit/data/Field.h"
#include "toolkit/widgets/DBGridDelegate.h"
#include "toolkit/widgets/DBGridHeader.h"
#include "toolkit/widgets/GridColumn.h"

#include <QAbstractButton>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

namespace toolkit {

namespace {
constexpr int IndicatorWidth = 11;
constexpr TColor ButtonHighlight = 0xFF000014;
QColor dataLineColor()
{
    return QColor(0xC0, 0xC0, 0xC0); // silver
}

int displayChars(const Field* f)
{
    if (!f)
        return 10;
    switch (f->dataType()) {
    case FieldType::String:
        return f->size() > 0 ? qMin(f->size(), 64) : 20;
    case FieldType::Integer:
        return 11;
    case FieldType::LargeInt:
    case FieldType::Bcd:
        return 15;
    case FieldType::Boolean:
        return 5;
    case FieldType::Date:
        return 10;
    case FieldType::Time:
        return 8;
    case FieldType::DateTime:
        return 19;
    case FieldType::Float:
    case FieldType::Memo:
    case FieldType::Blob:
        break;
    }
    return 10;
}
} // namespace

DBGrid::DBGrid(QWidget* parent)
    : QTableView(parent),
      m_titleHeader(new DBGridHeader(Qt::Horizontal, this)),
      m_indicatorHeader(new DBGridHeader(Qt::Vertical, this)),
      m_delegate(new DBGridDelegate(this)),
      m_titleFont(font())
{
    setHorizontalHeader(m_titleHeader);
    setVerticalHeader(m_indicatorHeader);
    setItemDelegate(m_delegate);
    setShowGrid(false);
    setWordWrap(false);
    // Single selection keeps a click on a title from moving the current row; what is highlighted
    // is worked out from the cursor, not from the selection model.
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    setAlternatingRowColors(false);
    setCornerButtonEnabled(false);

    m_indicatorHeader->setSectionResizeMode(QHeaderView::Fixed);
    m_indicatorHeader->setMinimumSectionSize(1);
    m_indicatorHeader->setSectionsClickable(true);
    m_titleHeader->setMinimumSectionSize(4);
    m_titleHeader->setSectionsClickable(true);
    connect(m_titleHeader, &QHeaderView::sectionClicked, this, [this](int logical) {
        if (GridColumn* c = column(logical))
            Q_EMIT titleClick(c);
    });
    connect(m_titleHeader, &QHeaderView::sectionResized, this, [this](int logical, int, int newSize) {
        if (m_applyingWidths)
            return;
        if (GridColumn* c = column(logical))
            c->m_width = newSize;
    });
    connect(m_indicatorHeader, &QHeaderView::sectionPressed, this, &DBGrid::moveToRecord);

    // The top-left corner is a cell of the grid too: the indicator column's title cell.
    m_corner = findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    if (m_corner) {
        m_corner->installEventFilter(this);
        // It paints every pixel of itself: what lies behind need not be painted first.
        m_corner->setAttribute(Qt::WA_OpaquePaintEvent);
    }

    setOptions(m_options);
}

void DBGrid::setDataSource(DataSource* source)
{
    m_source.link(source, this, [this](DataSet* dataSet) { bindDataSet(dataSet); });
}

DataSource* DBGrid::dataSource() const
{
    return m_source.source();
}

DataSet* DBGrid::dataSet() const
{
    return m_dataSet;
}

void DBGrid::bindDataSet(DataSet* dataSet)
{
    // A dataset in destruction: our guarded pointer is already clear while the view still holds it.
    // The view lets go of it by itself; it must not be handed back through setModel.
    const bool dying = !m_dataSet && model() != nullptr;
    if (!dying && dataSet == m_dataSet && model() == dataSet)
        return;
    m_dataSetConnections.clear();
    m_dataSet = dataSet;
    if (!dying || dataSet) {
        // setModel makes a new selection model and leaves the old one to us.
        QItemSelectionModel* oldSelection = selectionModel();
        setModel(dataSet);
        if (oldSelection && oldSelection != selectionModel() && oldSelection->parent() == this)
            oldSelection->deleteLater();
    }
    if (dataSet) {
        m_dataSetConnections.add(connect(dataSet, &DataSet::currentChanged, this, &DBGrid::followCursor));
        // The indicator shows the state on the current record only.
        m_dataSetConnections.add(connect(dataSet, &DataSet::stateChanged, this, [this] {
            if (m_dataSet)
                updateIndicator(m_dataSet->recNo());
        }));
        m_dataSetConnections.add(connect(dataSet, &QAbstractItemModel::modelReset, this, &DBGrid::dataSetReset));
        m_dataSetConnections.add(connect(dataSet, &QAbstractItemModel::headerDataChanged, this, [this] {
            m_titleHeader->viewport()->update();
        }));
    }
    rebuildColumns(true);
    syncCurrentIndex(true);
    m_markedRecord = dataSet ? dataSet->recNo() : -1;
    repaintAll();
}

void DBGrid::dataSetReset()
{
    rebuildColumns(false);
    syncCurrentIndex(true);
    m_markedRecord = m_dataSet ? m_dataSet->recNo() : -1;
    repaintAll();
}

void DBGrid::rebuildColumns(bool force)
{
    QStringList names;
    if (m_dataSet)
        for (int i = 0; i < m_dataSet->fieldCount(); ++i)
            names << m_dataSet->field(i)->fieldName();
    if (!force && (names.isEmpty() || names == m_columnFields)) {
        // Same fields, or a closed dataset: the columns stay for its next opening.
        applyColumnWidths();
        return;
    }
    m_columns.clear();
    m_columnFields = names;
    for (int i = 0; i < names.size(); ++i)
        m_columns.push_back(std::make_unique<GridColumn>(this, i, names.at(i)));
    applyColumnWidths();
}

void DBGrid::applyColumnWidths()
{
    m_applyingWidths = true;
    const int n = qMin(columnCount(), m_titleHeader->count());
    for (int i = 0; i < n; ++i)
        setColumnWidth(i, m_columns[std::size_t(i)]->width());
    m_applyingWidths = false;
}

GridColumn* DBGrid::column(int i) const
{
    if (i < 0 || i >= columnCount())
        return nullptr;
    return m_columns[std::size_t(i)].get();
}

void DBGrid::columnChanged(GridColumn* column, bool widthChanged)
{
    if (widthChanged && column->index() < m_titleHeader->count()) {
        m_applyingWidths = true;
        setColumnWidth(column->index(), column->width());
        m_applyingWidths = false;
    }
    repaintAll();
}

int DBGrid::defaultColumnWidth(const GridColumn* column) const
{
    const Field* f = column->field();
    const QString title = column->title();
    const QFontMetrics fm(column->font());
    const QFontMetrics tfm(m_titleFont);
    const int lines = (m_options & ColLines) ? 1 : 0;
    return qMax(displayChars(f) * fm.horizontalAdvance(QLatin1Char('0')), tfm.horizontalAdvance(title)) + 4 + lines;
}

void DBGrid::followCursor(int row)
{
    if (!m_syncing)
        syncCurrentIndex(true);
    // Only the record that was current and the one that is now look different.
    updateRecord(m_markedRecord);
    if (row != m_markedRecord)
        updateRecord(row);
    m_markedRecord = row;
}

void DBGrid::updateRecord(int record)
{
    if (record < 0 || !model() || record >= model()->rowCount())
        return;
    const int y = rowViewportPosition(record);
    const int h = rowHeight(record);
    if (h <= 0 || y + h <= 0 || y >= viewport()->height())
        return;
    viewport()->update(QRect(0, y, viewport()->width(), h));
    updateIndicator(record);
}

void DBGrid::updateIndicator(int record)
{
    if (record < 0 || record >= m_indicatorHeader->count() || m_indicatorHeader->isHidden())
        return;
    const int y = m_indicatorHeader->sectionViewportPosition(record);
    const int h = m_indicatorHeader->sectionSize(record);
    QWidget* v = m_indicatorHeader->viewport();
    if (h > 0 && y + h > 0 && y < v->height())
        v->update(QRect(0, y, v->width(), h));
}

int DBGrid::currentColumn() const
{
    const QModelIndex cur = currentIndex();
    return cur.isValid() ? cur.column() : 0;
}

void DBGrid::syncCurrentIndex(bool scroll)
{
    QItemSelectionModel* sel = selectionModel();
    if (!m_dataSet || !m_dataSet->active() || !sel || model() != m_dataSet)
        return;
    const int row = m_dataSet->recNo();
    if (row < 0 || row >= m_dataSet->rowCount() || m_dataSet->columnCount() == 0)
        return;
    const QModelIndex cur = currentIndex();
    const int col = qBound(0, cur.isValid() ? cur.column() : 0, m_dataSet->columnCount() - 1);
    if (cur.row() != row || !cur.isValid()) {
        m_syncing = true;
        sel->setCurrentIndex(m_dataSet->index(row, col), QItemSelectionModel::NoUpdate);
        m_syncing = false;
    }
    if (scroll)
        scrollTo(currentIndex());
}

void DBGrid::moveToRecord(int record)
{
    if (!m_dataSet || !m_dataSet->active() || record == m_dataSet->recNo())
        return;
    guard(this, [&] { m_dataSet->setRecNo(record); });
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The rows repaint when the dataset's cursor follows (followCursor); the view repaints the cells.
    QTableView::currentChanged(current, previous);
    if (m_syncing || !current.isValid() || !m_dataSet || !m_dataSet->active() || current.row() == m_dataSet->recNo())
        return;
    m_syncing = true;
    const bool moved = guard(this, [&] { m_dataSet->setRecNo(current.row()); });
    m_syncing = false;
    if (!moved)
        // The cursor stayed (a record that could not be posted): bring the grid back to it once
        // the selection model has finished announcing this change.
        QMetaObject::invokeMethod(this, [this] { syncCurrentIndex(true); }, Qt::QueuedConnection);
}

QItemSelectionModel::SelectionFlags DBGrid::selectionCommand(const QModelIndex&, const QEvent*) const
{
    return QItemSelectionModel::NoUpdate;
}

int DBGrid::topRow() const
{
    if (!m_dataSet || m_dataSet->rowCount() == 0)
        return 0;
    return qMax(0, rowAt(0));
}

int DBGrid::activeRecord() const
{
    if (m_activeRecord >= 0)
        return m_activeRecord;
    return m_dataSet ? m_dataSet->recNo() : -1;
}

bool DBGrid::hasActiveDataLink() const
{
    return m_dataSet && m_dataSet->active();
}

QString DBGrid::cellText(int dataCol) const
{
    const GridColumn* c = column(dataCol);
    const Field* f = c ? c->field() : nullptr;
    if (!f || !hasActiveDataLink())
        return QString();
    return f->displayTextOf(m_dataSet->valueAt(activeRecord(), f->index()));
}

void DBGrid::setColor(TColor color)
{
    m_color = color;
    repaintAll();
}

void DBGrid::setFixedColor(TColor color)
{
    m_fixedColor = color;
    repaintAll();
}

void DBGrid::setFontColor(TColor color)
{
    m_fontColor = color;
    repaintAll();
}

void DBGrid::setTitleFont(const QFont& font)
{
    m_titleFont = font;
    applyMetrics();
}

void DBGrid::setTitleFontColor(TColor color)
{
    m_titleFontColor = color;
    repaintAll();
}

void DBGrid::setFlat(bool flat)
{
    m_flat = flat;
    repaintAll();
}

void DBGrid::setDefaultDrawing(bool on)
{
    m_defaultDrawing = on;
    repaintAll();
}

bool DBGrid::hasBorder() const
{
    return frameShape() != QFrame::NoFrame;
}

void DBGrid::setBorder(bool on)
{
    setFrameShape(on ? QFrame::StyledPanel : QFrame::NoFrame);
}

void DBGrid::setOptions(Options options)
{
    m_options = options;
    m_titleHeader->setVisible(options & Titles);
    m_indicatorHeader->setVisible(options & Indicator);
    m_titleHeader->setSectionResizeMode((options & ColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed);
    setTabKeyNavigation(options & Tabs);
    setSelectionBehavior((options & RowSelect) ? SelectRows : SelectItems);
    applyMetrics();
}

void DBGrid::applyMetrics()
{
    const int rowLines = (m_options & RowLines) ? 1 : 0;
    const int colLines = (m_options & ColLines) ? 1 : 0;
    m_indicatorHeader->setDefaultSectionSize(QFontMetrics(font()).height() + 3 + rowLines);
    m_titleHeader->setFixedHeight(QFontMetrics(m_titleFont).height() + 4 + rowLines);
    m_indicatorHeader->setFixedWidth(IndicatorWidth + colLines);
    applyColumnWidths();
    repaintAll();
}

void DBGrid::repaintAll()
{
    viewport()->update();
    m_titleHeader->viewport()->update();
    m_indicatorHeader->viewport()->update();
    if (m_corner)
        m_corner->update();
}

void DBGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        applyMetrics();
    else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange)
        repaintAll();
}

// The focus changes how the current record looks, and nothing else.
void DBGrid::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    if (m_dataSet)
        updateRecord(m_dataSet->recNo());
}

void DBGrid::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    if (m_dataSet)
        updateRecord(m_dataSet->recNo());
}

bool DBGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_corner && event->type() == QEvent::Paint) {
        QPainter painter(m_corner);
        paintCell(painter, m_corner->rect(), 0, 0, Fixed, m_corner);
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

void DBGrid::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(viewport());
        paintBackground(painter, event->rect());
    }
    QTableView::paintEvent(event);
}

void DBGrid::paintBackground(QPainter& painter, const QRect& rect)
{
    painter.fillRect(rect, toQColor(m_color));
}

void DBGrid::paintDataCell(QPainter& painter, const QRect& rect, const QModelIndex& index)
{
    if (!m_dataSet || index.model() != m_dataSet)
        return;
    const int record = index.row();
    const int dataCol = index.column();
    const int curCol = currentColumn();
    DrawState state;
    if (record == m_dataSet->recNo() && ((m_options & RowSelect) || dataCol == curCol))
        state |= Selected;
    if ((state & Selected) && dataCol == curCol && hasFocus())
        state |= Focused;
    const int saved = m_activeRecord;
    m_activeRecord = record;
    paintCell(painter, rect, dataCol + indicatorOffset(), record - topRow() + titleOffset(), state, viewport());
    m_activeRecord = saved;
}

void DBGrid::paintHeaderSection(QPainter& painter, const QRect& rect, Qt::Orientation orientation, int logical,
                                QWidget* device)
{
    if (orientation == Qt::Horizontal) {
        paintCell(painter, rect, logical + indicatorOffset(), 0, Fixed, device);
        return;
    }
    const int saved = m_activeRecord;
    m_activeRecord = logical;
    paintCell(painter, rect, 0, logical - topRow() + titleOffset(), Fixed, device);
    m_activeRecord = saved;
}

void DBGrid::paintCell(QPainter& painter, const QRect& cell, int gridCol, int gridRow, DrawState state,
                       QWidget* device)
{
    const bool colLines = m_options & ColLines;
    const bool rowLines = m_options & RowLines;
    QRect inner = cell;
    if (colLines)
        inner.setRight(inner.right() - 1);
    if (rowLines)
        inner.setBottom(inner.bottom() - 1);
    QWidget* savedDevice = m_paintingWidget;
    m_paintingWidget = device;
    painter.save();
    try {
        drawCell(painter, gridCol, gridRow, inner, state);
    } catch (...) {
        // A failing cell (or a draw-event handler) must not take the paint event down with it.
    }
    painter.restore();
    m_paintingWidget = savedDevice;
    if (colLines || rowLines) {
        painter.save();
        painter.setPen((state & Fixed) ? toQColor(colors::ButtonShadow) : dataLineColor());
        if (colLines)
            painter.drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
        if (rowLines)
            painter.drawLine(cell.left(), cell.bottom(), cell.right(), cell.bottom());
        painter.restore();
    }
}

void DBGrid::drawCell(QPainter& painter, int gridCol, int gridRow, const QRect& rect, DrawState state)
{
    const int dataCol = gridCol - indicatorOffset();
    if (state & Fixed) {
        const bool edged = (m_options & ColLines) && (m_options & RowLines) && !m_flat;
        painter.fillRect(rect, toQColor(m_fixedColor));
        const QRect inside = edged ? rect.adjusted(1, 1, -1, -1) : rect;
        if ((m_options & Titles) && gridRow == 0) {
            if (dataCol >= 0)
                drawTitle(painter, inside, column(dataCol));
        } else if (dataCol < 0) {
            drawIndicatorMark(painter, inside);
        }
        if (edged)
            drawRaisedEdge(painter, rect);
        return;
    }
    GridColumn* col = column(dataCol);
    if (!col) {
        painter.fillRect(rect, toQColor(m_color));
        return;
    }
    QColor brush = toQColor(col->color());
    QColor pen = toQColor(col->fontColor());
    painter.setFont(col->font());
    if (!hasActiveDataLink()) {
        painter.fillRect(rect, brush);
        return;
    }
    if (isHighlighted(state)) {
        brush = toQColor(colors::Highlight);
        pen = toQColor(colors::HighlightText);
    }
    painter.setBrush(brush);
    painter.setPen(pen);
    if (m_defaultDrawing)
        defaultDrawColumnCell(painter, rect, dataCol, col, state);
    raiseDrawEvents(painter, rect, dataCol, col, state);
    if (wantsFocusRect(state))
        drawFocusRect(painter, rect);
}

bool DBGrid::isHighlighted(DrawState state) const
{
    return (state & Selected) && (hasFocus() || (m_options & AlwaysShowSelection));
}

bool DBGrid::wantsFocusRect(DrawState state) const
{
    return m_defaultDrawing && (state & Selected) && (hasFocus() || (m_options & AlwaysShowSelection))
           && !(m_options & RowSelect) && updatesEnabled() && window()->focusWidget() == this;
}

void DBGrid::raiseDrawEvents(QPainter& painter, const QRect& rect, int dataCol, GridColumn* column, DrawState state)
{
    // Our columns are always the ones made from the fields, so both events are raised.
    Q_EMIT drawDataCell(painter, rect, column ? column->field() : nullptr, state);
    Q_EMIT drawColumnCell(painter, rect, dataCol, column, state);
}

void DBGrid::defaultDrawColumnCell(QPainter& painter, const QRect& rect, int dataCol, GridColumn* column, DrawState)
{
    painter.fillRect(rect, painter.brush());
    const QString text = cellText(dataCol);
    if (text.isEmpty())
        return;
    const Qt::Alignment align = (column ? column->alignment() : Qt::Alignment(Qt::AlignLeft)) & Qt::AlignHorizontal_Mask;
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.drawText(rect.adjusted(2, 0, -2, 0), int(align | Qt::AlignVCenter | Qt::TextSingleLine), text);
    painter.restore();
}

void DBGrid::drawTitle(QPainter& painter, const QRect& rect, GridColumn* column)
{
    if (!column)
        return;
    const QString text = column->title();
    if (text.isEmpty())
        return;
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setFont(m_titleFont);
    painter.setPen(toQColor(m_titleFontColor));
    const Qt::Alignment align = column->titleAlignment() & Qt::AlignHorizontal_Mask;
    painter.drawText(rect.adjusted(2, 0, -2, 0), int(align | Qt::AlignVCenter | Qt::TextSingleLine), text);
    painter.restore();
}

void DBGrid::drawIndicatorMark(QPainter& painter, const QRect& rect)
{
    if (!hasActiveDataLink() || m_dataSet->recNo() < 0 || activeRecord() != m_dataSet->recNo())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor ink = toQColor(m_titleFontColor);
    const QPoint c = rect.center();
    switch (m_dataSet->state()) {
    case DataSet::State::Edit: { // an I-beam: the record is being edited
        const int h = qMin(rect.height() - 4, 9) / 2;
        painter.setPen(ink);
        painter.drawLine(c.x(), c.y() - h, c.x(), c.y() + h);
        painter.drawLine(c.x() - 2, c.y() - h, c.x() + 2, c.y() - h);
        painter.drawLine(c.x() - 2, c.y() + h, c.x() + 2, c.y() + h);
        break;
    }
    case DataSet::State::Insert:
        painter.setPen(ink);
        painter.setFont(m_titleFont);
        painter.drawText(rect, Qt::AlignCenter, QStringLiteral("*"));
        break;
    default: { // the current record: a solid triangle pointing at it
        const int h = qMax(3, qMin(rect.height() - 4, 9) / 2);
        QPainterPath path;
        const int left = c.x() - h / 2;
        path.moveTo(left, c.y() - h);
        path.lineTo(left + h, c.y());
        path.lineTo(left, c.y() + h);
        path.closeSubpath();
        painter.fillPath(path, ink);
        break;
    }
    }
    painter.restore();
}

void DBGrid::drawFocusRect(QPainter& painter, const QRect& rect)
{
    painter.save();
    painter.setBrush(Qt::NoBrush);
    QPen pen(painter.pen().color(), 1, Qt::DotLine);
    painter.setPen(pen);
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
}

void DBGrid::drawRaisedEdge(QPainter& painter, const QRect& rect)
{
    painter.save();
    painter.setPen(toQColor(colors::ButtonShadow));
    painter.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
    painter.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
    painter.setPen(toQColor(ButtonHighlight));
    painter.drawLine(rect.left(), rect.top(), rect.right() - 1, rect.top());
    painter.drawLine(rect.left(), rect.top(), rect.left(), rect.bottom() - 1);
    painter.restore();
}

} // namespace toolkit
