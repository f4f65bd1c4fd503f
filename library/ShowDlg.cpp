#include "library/ShowDlg.h"

#include "analysis/FrmVantrel.h"
#include "data/DataModPub.h"
#include "library/Display.h"

#include <QApplication>
#include <QThread>

#include <memory>

namespace {

// Plain constant-initialised state: loading the library runs no code of its own.
bool g_running = false;
int g_argc = 1; // Qt keeps a reference to argc
char g_arg0[] = "Vantrel";
char* g_argv[] = {g_arg0, nullptr};

// Objects released with deleteLater inside the dialog (the lookup dialog) go now, while what they
// point at still exists.
void flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::int32_t runDialog()
{
    int result = QDialog::Rejected;
    std::unique_ptr<TFormVantrel> form;
    std::unique_ptr<TDataModPub> module;
    try {
        form = std::make_unique<TFormVantrel>(nullptr);
        module = std::make_unique<TDataModPub>(nullptr);
        DataModPub = module.get();
        result = form->exec();
    } catch (...) {
        result = QDialog::Rejected;
    }
    // Whatever happened: the form first, then the module (which closes the connection).
    try {
        flushDeferredDeletes();
        form.reset();
        flushDeferredDeletes();
        module.reset();
    } catch (...) {
    }
    DataModPub = nullptr;
    return result == QDialog::Accepted ? -1 : 0;
}

} // namespace

extern "C" std::int32_t ShowDlg(void)
{
    // A call from the host's own events while the dialog runs would replace the module.
    if (g_running)
        return 0;
    g_running = true;
    std::int32_t result = 0;
    try {
        QCoreApplication* existing = QCoreApplication::instance();
        if (existing) {
            // A Qt host: use its application object, from its user-interface thread only.
            if (qobject_cast<QApplication*>(existing) && QThread::currentThread() == existing->thread())
                result = runDialog();
        } else if (displayAvailable()) {
            std::unique_ptr<QApplication> app;
            try {
                app = std::make_unique<QApplication>(g_argc, g_argv);
                result = runDialog();
            } catch (...) {
                result = 0;
            }
            flushDeferredDeletes();
            app.reset();
        }
    } catch (...) {
        result = 0;
    }
    g_running = false;
    return result;
}
