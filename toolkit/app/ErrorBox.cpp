#include "toolkit/app/ErrorBox.h"

#include "toolkit/app/Accessibility.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

namespace toolkit {

namespace {
ErrorBoxHook g_hook = nullptr; // constant-initialised: no constructor runs at load
}

ErrorBoxHook setErrorBoxHook(ErrorBoxHook hook)
{
    ErrorBoxHook old = g_hook;
    g_hook = hook;
    return old;
}

void showErrorBox(QWidget* parent, const QString& message)
{
    if (g_hook) {
        g_hook(parent, message);
        return;
    }
    QWidget* top = parent ? parent->window() : nullptr;
    QMessageBox box(QMessageBox::Critical, top ? top->windowTitle() : QString(), message,
                    QMessageBox::Ok, top);
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.setTextInteractionFlags(Qt::TextSelectableByMouse); // the user can copy the server's message
    toolkit::accessibility::makeAlert(&box);
    box.exec();
}

} // namespace toolkit
