#pragma once

#include <QString>

class QWidget;

namespace toolkit {

// The default error box: what the user sees when an action fails with an exception.
// A test can replace what it does (to read the text instead of showing a window).
using ErrorBoxHook = void (*)(QWidget* parent, const QString& message);
void showErrorBox(QWidget* parent, const QString& message);
ErrorBoxHook setErrorBoxHook(ErrorBoxHook hook);

} // namespace toolkit
