/*
 * Ties a button to the dataset behind a data source and moves that dataset's cursor on a click.
 * The dataset comes in through the link's callback; bindDataSet stores it and connects its signals
 * to updateEnabled, which asks canMove whether the button's action has somewhere to go. A change
 * of action takes the same route. The glyphs are painted from the action at run time, so they need
 * no image files.
 */
#include "toolkit/widgets/DBNavButton.h"

#include "toolkit/app/Guard.h"
#include "toolkit/db/DataSet.h"
#include "toolkit/db/DataSource.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace toolkit {

namespace {

// A triangle pointing left or right, optionally with a bar on its far side, in a square of size s.
QPixmap drawGlyph(DBNavButton::NavAction action, int s, bool disabled)
{
    QPixmap pm(s, s);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal u = s / 16.0;
    const bool left = action == DBNavButton::First || action == DBNavButton::Prior;
    const bool bar = action == DBNavButton::First || action == DBNavButton::Last;
    const QColor fill = disabled ? QColor(0xA8, 0xA8, 0xA8) : QColor(0x1F, 0x5F, 0x9F);
    const QColor edge = disabled ? QColor(0x90, 0x90, 0x90) : QColor(0x12, 0x3A, 0x66);
    // The arrow sits in the middle; with a bar the two are centred together.
    const qreal w = 6.5 * u;
    const qreal barW = 2.0 * u;
    const qreal gap = 1.0 * u;
    // At size 16, u is 1: with a bar the total is 6.5 + 1 + 2 = 9.5, so x0 is 3.25. Pointing
    // right, the arrow spans 3.25 to 9.75 and the bar 10.75 to 12.75; pointing left, the bar
    // starts at 3.25 and the arrow at 6.25.
    const qreal total = bar ? w + gap + barW : w;
    const qreal x0 = (s - total) / 2.0;
    const qreal top = 3.0 * u;
    const qreal bottom = 13.0 * u;
    const qreal mid = (top + bottom) / 2.0;
    qreal ax = x0;
    qreal bx = x0 + w + gap;
    if (left && bar) {
        bx = x0;
        ax = x0 + barW + gap;
    }
    QPainterPath arrow;
    if (left) {
        arrow.moveTo(ax + w, top);
        arrow.lineTo(ax, mid);
        arrow.lineTo(ax + w, bottom);
    } else {
        arrow.moveTo(ax, top);
        arrow.lineTo(ax + w, mid);
        arrow.lineTo(ax, bottom);
    }
    arrow.closeSubpath();
    p.setPen(QPen(edge, 0.8 * u));
    p.setBrush(fill);
    p.drawPath(arrow);
    if (bar)
        p.drawRect(QRectF(bx, top, barW, bottom - top));
    return pm;
}

} // namespace

DBNavButton::DBNavButton(QWidget* parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setFocusPolicy(Qt::NoFocus); // a speed button: clicking it leaves the focus where it was
    setIcon(glyph(m_action));
    connect(this, &QToolButton::clicked, this, &DBNavButton::perform);
    updateEnabled();
}

void DBNavButton::setNavAction(NavAction action)
{
    m_action = action;
    setIcon(glyph(action));
    updateEnabled();
}

void DBNavButton::setDataSource(DataSource* source)
{
    m_source.link(source, this, [this](DataSet* dataSet) { bindDataSet(dataSet); });
}

DataSource* DBNavButton::dataSource() const
{
    return m_source.source();
}

void DBNavButton::bindDataSet(DataSet* dataSet)
{
    // The list holds the connections to one dataset at a time, so it is emptied before those of
    // the next are added.
    m_dataSetConnections.clear();
    m_dataSet = dataSet;
    if (dataSet) {
        m_dataSetConnections.add(connect(dataSet, &DataSet::currentChanged, this, &DBNavButton::updateEnabled));
        m_dataSetConnections.add(connect(dataSet, &DataSet::stateChanged, this, &DBNavButton::updateEnabled));
        m_dataSetConnections.add(connect(dataSet, &DataSet::activeChanged, this, &DBNavButton::updateEnabled));
        m_dataSetConnections.add(connect(dataSet, &QAbstractItemModel::modelReset, this, &DBNavButton::updateEnabled));
        // Inserted or removed rows can change the answer without the cursor moving: a record added
        // after the last one gives Next somewhere to go.
        m_dataSetConnections.add(connect(dataSet, &QAbstractItemModel::rowsInserted, this, &DBNavButton::updateEnabled));
        m_dataSetConnections.add(connect(dataSet, &QAbstractItemModel::rowsRemoved, this, &DBNavButton::updateEnabled));
    }
    // Also needed when the dataset is null: canMove then says no and the button is disabled.
    updateEnabled();
}

bool DBNavButton::canMove(const DataSet* ds, NavAction action)
{
    if (!ds || !ds->active() || ds->isEditing() || ds->isEmpty())
        return false;
    const int row = ds->recNo();
    switch (action) {
    case First:
    case Prior:
        // The flag and the row number must both allow the move. With 3 records, row 0 rules out
        // First and Prior, and row 2 rules out Next and Last, since 2 < 3 - 1 is false.
        return !ds->bof() && row > 0;
    case Next:
    case Last:
        return !ds->eof() && row < ds->recordCount() - 1;
    }
    return false;
}

void DBNavButton::updateEnabled()
{
    setEnabled(canMove(m_dataSet, m_action));
}

void DBNavButton::perform()
{
    guard(this, [this] {
        DataSet* ds = m_dataSet;
        // The pointer is a QPointer, so it also reads null once the dataset has been destroyed.
        if (!ds)
            return;
        switch (m_action) {
        case First:
            ds->first();
            break;
        case Prior:
            ds->prior();
            break;
        case Next:
            ds->next();
            break;
        case Last:
            ds->last();
            break;
        }
    });
    updateEnabled();
}

QIcon DBNavButton::glyph(NavAction action, int size)
{
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap normal = drawGlyph(action, size * scale, false);
        QPixmap disabled = drawGlyph(action, size * scale, true);
        // drawGlyph paints in device pixels, so the ratio is set only afterwards. At size 16 the
        // second pass gives a 32-pixel pixmap that still counts as 16 logical pixels, and stays
        // sharp on a high-density screen.
        normal.setDevicePixelRatio(scale);
        disabled.setDevicePixelRatio(scale);
        icon.addPixmap(normal, QIcon::Normal);
        icon.addPixmap(disabled, QIcon::Disabled);
    }
    return icon;
}

} // namespace toolkit
