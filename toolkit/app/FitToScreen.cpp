#include "toolkit/app/FitToScreen.h"

#include <QApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace toolkit {

namespace {

constexpr char kAreaName[] = "fitToScreen";

QScrollArea* scrollAreaFor(QWidget* window)
{
    if (auto* area = window->findChild<QScrollArea*>(QLatin1String(kAreaName), Qt::FindDirectChildrenOnly))
        return area;
    QLayout* layout = window->layout();
    if (!layout)
        return nullptr;
    // Made inside the window first, so that the controls stay in the window's focus chain, in
    // their order, when their layout moves.
    auto* area = new QScrollArea(window);
    area->setObjectName(QLatin1String(kAreaName));
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidgetResizable(true);
    area->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(area->viewport());
    content->setObjectName(QStringLiteral("fitToScreenContent"));
    content->setAutoFillBackground(false);
    // As large as the window's layout had it: controls placed at fixed spots are not squeezed out.
    content->setMinimumSize(window->contentsRect().size());
    content->setLayout(layout); // takes the layout and the controls it places
    area->setWidget(content);
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(area);
    QObject::connect(qApp, &QApplication::focusChanged, area, [area](QWidget*, QWidget* now) {
        if (now && area->widget() && area->widget()->isAncestorOf(now))
            area->ensureWidgetVisible(now);
    });
    return area;
}

} // namespace

bool fitToScreen(QWidget* window)
{
    const QScreen* screen = window->screen();
    if (!screen)
        return false;
    const QRect free = screen->availableGeometry();
    const QSize frame = window->frameGeometry().size() - window->size();
    const QSize room = free.size() - frame;
    const QSize size = window->size();
    if (size.width() <= room.width() && size.height() <= room.height())
        return false;
    if (!scrollAreaFor(window))
        return false;
    // The window may grow no larger than its screen either.
    window->setMinimumSize(QSize(0, 0));
    window->resize(size.boundedTo(room));
    return true;
}

} // namespace toolkit
