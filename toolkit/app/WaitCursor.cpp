/*
 * Pushes a wait cursor onto Qt's override stack and pops it on destruction, so instances can nest.
 */
#include "toolkit/app/WaitCursor.h"

#include <QApplication>
#include <QCursor>

namespace toolkit {

WaitCursor::WaitCursor()
{
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

WaitCursor::~WaitCursor()
{
    QApplication::restoreOverrideCursor();
}

} // namespace toolkit
