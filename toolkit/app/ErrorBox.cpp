#include "toolkit/app/ErrorBox.h"

#include "toolkit/app/Accessibility.h"

#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>

namespace toolkit {

namespace {
ErrorBoxHook g_hook = nullptr; // constant-initialised: no constructor runs at load

// A message box that stays on the screen: a message too long for it (a path of thousands of
// characters, a server's long text) scrolls inside the box, whose button stays in view.
class ErrorMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event); // lays the box out for its text
        keepOnScreen();
    }

private:
    void keepOnScreen()
    {
        const QScreen* screen = this->screen();
        if (!screen)
            return;
        const QRect free = screen->availableGeometry();
        const QSize frame = frameGeometry().size() - size();
        const QSize room = free.size() - frame;
        if (height() > room.height() || width() > room.width()) {
            auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            auto* grid = qobject_cast<QGridLayout*>(layout());
            if (label && grid && !label->parentWidget()->inherits("QScrollArea")) {
                const int width = qMin(this->width(), room.width());
                auto* area = new QScrollArea(this);
                area->setObjectName(QStringLiteral("messageArea"));
                area->setFrameShape(QFrame::NoFrame);
                area->setWidgetResizable(true);
                area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                area->viewport()->setAutoFillBackground(false);
                const int besides = this->height() - label->height();
                delete grid->replaceWidget(label, area);
                area->setWidget(label);
                label->setAutoFillBackground(false);
                area->setFixedHeight(qMax(label->fontMetrics().lineSpacing() * 3, room.height() - besides));
                setFixedSize(width, qMin(room.height(), besides + area->height()));
            }
        }
        // Over its window if there is room, inside the screen in any case.
        QRect r(QPoint(0, 0), size() + frame);
        const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
        r.moveCenter(over && over->isVisible() ? over->frameGeometry().center() : free.center());
        r.moveRight(qMin(r.right(), free.right()));
        r.moveBottom(qMin(r.bottom(), free.bottom()));
        r.moveLeft(qMax(r.left(), free.left()));
        r.moveTop(qMax(r.top(), free.top()));
        move(r.topLeft());
    }
};

} // namespace

ErrorBoxHook setErrorBoxHook(ErrorBoxHook hook)
{
    ErrorBoxHook old = g_hook;
    g_hook = hook;
    // The previous hook is returned so that a caller can put it back.
    return old;
}

void showErrorBox(QWidget* parent, const QString& message)
{
    if (g_hook) {
        g_hook(parent, message);
        return;
    }
    QWidget* top = parent ? parent->window() : nullptr;
    ErrorMessageBox box(QMessageBox::Critical, top ? top->windowTitle() : QString(), message,
                        QMessageBox::Ok, top);
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.setTextInteractionFlags(Qt::TextSelectableByMouse); // the user can copy the server's message
    toolkit::accessibility::makeAlert(&box);
    box.exec();
}

} // namespace toolkit
