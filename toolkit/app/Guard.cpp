#include "toolkit/app/Guard.h"

#include "toolkit/app/Abort.h"
#include "toolkit/db/Error.h"

#include <QWidget>
#include <new>

namespace toolkit {

void reportException(QWidget* context, const std::exception_ptr& e)
{
    try {
        try {
            std::rethrow_exception(e);
        } catch (const Abort&) {
            return;
        } catch (const Cancelled&) {
            return; // the user stopped it
        } catch (const Error& err) {
            showErrorBox(context, err.message());
        } catch (const std::bad_alloc&) {
            showErrorBox(context, QCoreApplication::translate("toolkit", "Out of memory"));
        } catch (const std::exception& ex) {
            showErrorBox(context, QString::fromLocal8Bit(ex.what()));
        } catch (...) {
            showErrorBox(context, QCoreApplication::translate("toolkit", "Unexpected error"));
        }
    } catch (...) {
        // Showing the box itself failed (out of memory): nothing more can be done safely.
    }
}

} // namespace toolkit
