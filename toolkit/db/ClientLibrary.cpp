#include "toolkit/db/ClientLibrary.h"

#include <QMetaType>
#include <QVariant>

#include <ibase.h>

#include <atomic>
#include <cstring>

namespace toolkit {

namespace {

using AttachFunction = decltype(&isc_attach_database);
using CancelFunction = decltype(&fb_cancel_operation);
using HandleFunction = decltype(&fb_get_database_handle);

// Constant-initialised: loading the library runs no code of its own.
std::atomic<QFunctionPointer> g_settled{nullptr};

} // namespace

ClientLibrary::ClientLibrary(const QString& fileName) : m_library(fileName)
{
    // Already loaded by the driver: this only finds it again.
    m_library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!m_library.load())
        return;
    m_attach = m_library.resolve("isc_attach_database");
    m_cancel = m_library.resolve("fb_cancel_operation");
    m_databaseHandle = m_library.resolve("fb_get_database_handle");
}

void ClientLibrary::takeSignalsNow()
{
#if defined(Q_OS_UNIX)
    if (!m_attach || g_settled.load() == m_attach)
        return;
    // A parameter block the client refuses before it looks for any server or file.
    ISC_STATUS status[ISC_STATUS_LENGTH] = {};
    isc_db_handle db = 0;
    const ISC_SCHAR refused[] = {ISC_SCHAR(0x7F)};
    reinterpret_cast<AttachFunction>(m_attach)(status, 0, "", &db, short(sizeof refused), refused);
    g_settled.store(m_attach);
#endif
}

quintptr ClientLibrary::databaseHandle(const QVariant& driverHandle, bool attachmentObject) const
{
    if (!driverHandle.isValid())
        return 0;
    if (attachmentObject) {
        if (driverHandle.metaType() != QMetaType::fromType<void*>())
            return 0;
        void* attachment = driverHandle.value<void*>();
        if (!attachment || !m_databaseHandle)
            return 0;
        ISC_STATUS status[ISC_STATUS_LENGTH] = {};
        isc_db_handle handle = 0;
        reinterpret_cast<HandleFunction>(m_databaseHandle)(status, &handle, attachment);
        return status[1] == 0 ? quintptr(handle) : 0;
    }
    // Qt's driver: the handle itself, of the client's handle type.
    if (driverHandle.metaType().sizeOf() == int(sizeof(isc_db_handle))) {
        isc_db_handle handle{};
        std::memcpy(&handle, driverHandle.constData(), sizeof handle);
        return quintptr(handle);
    }
    return 0;
}

void ClientLibrary::cancel(quintptr handle, int option) const
{
    if (!handle || !m_cancel)
        return;
    ISC_STATUS status[ISC_STATUS_LENGTH] = {};
    auto h = isc_db_handle(handle);
    reinterpret_cast<CancelFunction>(m_cancel)(status, &h, ISC_USHORT(option));
}

void ClientLibrary::abort(quintptr handle) const
{
    cancel(handle, fb_cancel_abort);
}

void ClientLibrary::raise(quintptr handle) const
{
    cancel(handle, fb_cancel_raise);
}

void ClientLibrary::clearCancel(quintptr handle) const
{
    // Disabling drops a cancel still waiting to be delivered.
    cancel(handle, fb_cancel_disable);
    cancel(handle, fb_cancel_enable);
}

} // namespace toolkit
