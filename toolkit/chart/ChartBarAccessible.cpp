/*
 * Describes one bar of a chart to assistive tools, as a leaf without children. It keeps only a
 * guarded pointer to the chart and the bar's index, and turns the index into series and point anew
 * for each question about the bar. The same object can therefore speak of a different bar after
 * the data changes, and it becomes invalid once its index no longer exists.
 */
#include "toolkit/chart/ChartBarAccessible.h"

#include "toolkit/chart/BarSeries.h"
#include "toolkit/chart/Chart.h"
#include "toolkit/chart/ChartAccessible.h"

#include <QWindow>

namespace toolkit {

ChartBarAccessible::ChartBarAccessible(Chart* chart, int index)
    : m_chart(chart)
    , m_index(index)
{
}

bool ChartBarAccessible::locate(int* series, int* point) const
{
    return ChartAccessible::locate(m_chart, m_index, series, point);
}

bool ChartBarAccessible::isValid() const
{
    int s = 0;
    int i = 0;
    return locate(&s, &i);
}

QObject* ChartBarAccessible::object() const
{
    // A bar is painted by the chart and has no QObject of its own.
    return nullptr;
}

QWindow* ChartBarAccessible::window() const
{
    if (!m_chart)
        return nullptr;
    // The top-level widget is asked, because a child widget usually has no native window of its
    // own.
    return m_chart->window()->windowHandle();
}

QAccessibleInterface* ChartBarAccessible::parent() const
{
    return m_chart ? QAccessible::queryAccessibleInterface(m_chart.data()) : nullptr;
}

QAccessibleInterface* ChartBarAccessible::child(int) const
{
    return nullptr;
}

int ChartBarAccessible::childCount() const
{
    return 0;
}

int ChartBarAccessible::indexOfChild(const QAccessibleInterface*) const
{
    return -1;
}

QAccessibleInterface* ChartBarAccessible::childAt(int, int) const
{
    return nullptr;
}

QAccessibleInterface* ChartBarAccessible::focusChild() const
{
    return nullptr;
}

QString ChartBarAccessible::text(QAccessible::Text t) const
{
    int s = 0;
    int i = 0;
    // Has to succeed before m_chart is used below.
    if (!locate(&s, &i))
        return QString();
    const BarSeries* series = m_chart->series(s);
    switch (t) {
    case QAccessible::Name:
        return series->label(i);
    case QAccessible::Value:
    case QAccessible::Description:
        return series->markText(i);
    default:
        return QString();
    }
}

void ChartBarAccessible::setText(QAccessible::Text, const QString&)
{
}

QRect ChartBarAccessible::rect() const
{
    int s = 0;
    int i = 0;
    if (!locate(&s, &i))
        return QRect();
    // Rounds outwards so that the whole bar is covered: edges at 10.4 and 20.6 become 10 and 21.
    const QRect r = m_chart->paintedBarRect(s, i).toAlignedRect();
    if (r.isNull())
        return QRect();
    // Assistive tools expect screen coordinates; only the corner is mapped, the size stays.
    return QRect(m_chart->mapToGlobal(r.topLeft()), r.size());
}

QAccessible::Role ChartBarAccessible::role() const
{
    return QAccessible::Graphic;
}

QAccessible::State ChartBarAccessible::state() const
{
    QAccessible::State st;
    st.readOnly = true;
    int s = 0;
    int i = 0;
    // A bar that is gone, has no area or sits in a hidden chart is reported as invisible, and
    // returns before it could be called focusable.
    if (!locate(&s, &i) || !m_chart->isVisible() || m_chart->barRect(s, i).isNull()) {
        st.invisible = true;
        return st;
    }
    // The arrow keys step through the bars while the chart has the focus.
    st.focusable = true;
    // currentPoint() is compared with the index over all series, not with the point within one
    // series.
    st.focused = m_chart->hasFocus() && m_chart->currentPoint() == m_index;
    return st;
}

} // namespace toolkit
