#pragma once

#include "toolkit/app/ErrorBox.h"

#include <QCoreApplication>
#include <exception>
#include <utility>

class QWidget;

namespace toolkit {

void reportException(QWidget* context, const std::exception_ptr& e);

// Every event handler runs through this: an exception never reaches Qt's event loop.
// Its message (toolkit::Error's, or any other's) goes to the default error box and the dialog stays
// open; the silent abort (toolkit::abortSilently) and a wait the user cancelled (toolkit::Cancelled)
// show nothing.
// Returns false when the handler did not finish.
template <typename F>
bool guard(QWidget* context, F&& handler) noexcept
{
    try {
        std::forward<F>(handler)();
        return true;
    } catch (...) {
        reportException(context, std::current_exception());
        return false;
    }
}

} // namespace toolkit
