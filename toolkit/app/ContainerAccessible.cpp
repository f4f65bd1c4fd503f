/*
 * Rebuilds one filtered list of a widget's children for each count, lookup and reverse lookup, so
 * that the three agree and no cache can go stale; an index holds only until that list changes.
 */
#include "toolkit/app/ContainerAccessible.h"

#include <QApplication>
#include <QFocusFrame>
#include <QMenu>
#include <QWidget>

namespace toolkit {

ContainerAccessible::ContainerAccessible(QWidget* w, QAccessible::Role role) : QAccessibleWidget(w, role) {}

QList<QWidget*> ContainerAccessible::shownChildren() const
{
    QList<QWidget*> out;
    if (!isValid())
        return out;
    for (QObject* o : widget()->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // As Qt leaves out windows, menus and focus frames; and what is not shown: hidden, or
        // shown with no size.
        if (!w || w->isWindow() || qobject_cast<QMenu*>(w) || qobject_cast<QFocusFrame*>(w) || w->isHidden()
            || (w->isVisible() && w->size().isEmpty()))
            continue;
        out.append(w);
    }
    return out;
}

int ContainerAccessible::childCount() const
{
    return int(shownChildren().size());
}

QAccessibleInterface* ContainerAccessible::child(int index) const
{
    const QList<QWidget*> children = shownChildren();
    if (index < 0 || index >= children.size())
        return nullptr;
    return QAccessible::queryAccessibleInterface(children.at(index));
}

int ContainerAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    if (!child || !child->object())
        return -1;
    // A child that is no widget casts to null, which the list never holds, so it too gives -1.
    return int(shownChildren().indexOf(qobject_cast<QWidget*>(child->object())));
}

QAccessible::State ContainerAccessible::state() const
{
    QAccessible::State st = QAccessibleWidget::state();
    // isValid() comes first: with the widget gone and no focus anywhere, null would equal null.
    // Unlike hasFocus(), the comparison follows no focus proxy.
    st.focused = isValid() && QApplication::focusWidget() == widget();
    return st;
}

} // namespace toolkit
