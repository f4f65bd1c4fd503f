#pragma once

#include <QAccessibleInterface>
#include <QPointer>

namespace toolkit {

class Chart;

// One bar of a chart: name = its label, value and description = its mark text, so that a screen
// reader says the month and the amount once each. Its area is the bar as painted.
class ChartBarAccessible : public QAccessibleInterface {
public:
    ChartBarAccessible(Chart* chart, int index);

    Chart* chart() const { return m_chart; }
    int index() const { return m_index; }

    bool isValid() const override;
    QObject* object() const override;
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;

private:
    bool locate(int* series, int* point) const;

    // Turns null when the chart is destroyed, since a tool may still hold the interface then.
    QPointer<Chart> m_chart;
    // Counts through all series in turn, so adding a point to an earlier series makes it mean a
    // different bar.
    int m_index;
};

} // namespace toolkit
