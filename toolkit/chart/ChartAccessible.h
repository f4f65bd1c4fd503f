#pragma once

#include <QAccessibleWidget>
#include <QList>

namespace toolkit {

class Chart;

// The chart for assistive tools: one child per bar, all series in turn; while the chart has the
// focus, the bar the keys are on is its focused child.
class ChartAccessible : public QAccessibleWidget {
public:
    explicit ChartAccessible(Chart* chart);
    ~ChartAccessible() override;

    // The factory the chart installs.
    static QAccessibleInterface* create(const QString& key, QObject* object);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    QString text(QAccessible::Text t) const override;

    // The series and point of child index; false when there is none.
    static bool locate(const Chart* chart, int index, int* series, int* point);

private:
    Chart* chart() const;

    mutable QList<QAccessible::Id> m_children;
};

} // namespace toolkit
