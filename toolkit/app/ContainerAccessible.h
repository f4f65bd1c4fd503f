#pragma once

#include <QAccessibleWidget>
#include <QList>

namespace toolkit {

// A widget of ours for assistive tools (accessibility::showShownChildrenOnly): its children are
// those that are shown, and it has the focus only while it is the focus widget itself.
class ContainerAccessible : public QAccessibleWidget {
public:
    ContainerAccessible(QWidget* w, QAccessible::Role role);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessible::State state() const override;

private:
    QList<QWidget*> shownChildren() const;
};

} // namespace toolkit
