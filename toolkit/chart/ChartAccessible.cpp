/*
 * Presents a chart to assistive tools through Qt's accessibility interface, with the points of all
 * series numbered in one run as its children. Child interfaces are made on first request,
 * registered with Qt and remembered by id until the chart's own interface goes. Hit testing and
 * focus both end in the same lookup by index, so a point keeps one interface.
 */
#include "toolkit/chart/ChartAccessible.h"

#include "toolkit/chart/BarSeries.h"
#include "toolkit/chart/Chart.h"
#include "toolkit/chart/ChartBarAccessible.h"

namespace toolkit {

ChartAccessible::ChartAccessible(Chart* chart)
    : QAccessibleWidget(chart, QAccessible::Chart)
{
}

ChartAccessible::~ChartAccessible()
{
    // Registration handed the children to Qt's cache, so they are deleted by id; 0 marks an index
    // nobody asked for.
    for (QAccessible::Id id : std::as_const(m_children)) {
        if (id)
            QAccessible::deleteAccessibleInterface(id);
    }
}

QAccessibleInterface* ChartAccessible::create(const QString&, QObject* object)
{
    if (auto* c = qobject_cast<Chart*>(object))
        return new ChartAccessible(c);
    return nullptr;
}

Chart* ChartAccessible::chart() const
{
    return static_cast<Chart*>(widget());
}

// With series of 3 and 2 points, index 4 becomes 4 - 3 = 1: series 1, point 1. Index 5 gives false
// and leaves the outputs untouched.
bool ChartAccessible::locate(const Chart* chart, int index, int* series, int* point)
{
    if (!chart || index < 0)
        return false;
    for (int s = 0; s < chart->seriesCount(); ++s) {
        const int n = chart->series(s)->count();
        if (index < n) {
            *series = s;
            *point = index;
            return true;
        }
        index -= n;
    }
    return false;
}

int ChartAccessible::childCount() const
{
    int n = 0;
    for (int s = 0; s < chart()->seriesCount(); ++s)
        n += chart()->series(s)->count();
    return n;
}

QAccessibleInterface* ChartAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    // Children are kept by index: they read the chart's current point at that index.
    if (index >= m_children.size())
        m_children.resize(index + 1, 0);
    QAccessible::Id& id = m_children[index];
    if (!id)
        id = QAccessible::registerAccessibleInterface(new ChartBarAccessible(chart(), index));
    return QAccessible::accessibleInterface(id);
}

int ChartAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const auto* bar = dynamic_cast<const ChartBarAccessible*>(child);
    if (!bar || bar->chart() != chart() || !bar->isValid())
        return -1;
    return bar->index();
}

QAccessibleInterface* ChartAccessible::childAt(int x, int y) const
{
    // The bar whose area holds the point, as the children report their areas.
    const QPointF at = chart()->mapFromGlobal(QPoint(x, y));
    // Runs on across the series, to match the numbering child() expects.
    int index = 0;
    for (int s = 0; s < chart()->seriesCount(); ++s) {
        for (int i = 0; i < chart()->series(s)->count(); ++i, ++index) {
            const QRectF bar = chart()->paintedBarRect(s, i).toAlignedRect();
            if (!bar.isNull() && bar.contains(at))
                return child(index);
        }
    }
    return nullptr;
}

QAccessibleInterface* ChartAccessible::focusChild() const
{
    if (!chart()->hasFocus())
        return nullptr;
    // With no current point the index is -1, for which child() gives null.
    return child(chart()->currentPoint());
}

QString ChartAccessible::text(QAccessible::Text t) const
{
    QString s = QAccessibleWidget::text(t);
    // An accessible name set on the widget wins over the title.
    if (t == QAccessible::Name && s.isEmpty())
        s = chart()->title().join(QLatin1Char(' ')).trimmed();
    return s;
}

} // namespace toolkit
