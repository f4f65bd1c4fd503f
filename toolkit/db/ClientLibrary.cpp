/*
 * Calls a few functions of the Firebird client library directly, next to the database driver,
 * mainly to cancel work that is under way. The constructor looks the functions up by name, and a
 * method whose function was not found returns without calling it. databaseHandle() comes first: it
 * turns the driver's handle into the number that the cancelling methods and attachmentId() take.
 * The id from attachmentId() in turn serves cancelFromOutside(), which works over a second
 * attachment. Where a result matters, a zero in status[1] means success.
 */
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
using InfoFunction = decltype(&isc_database_info);
using StartFunction = decltype(&isc_start_transaction);
using ImmediateFunction = decltype(&isc_dsql_execute_immediate);
using CommitFunction = decltype(&isc_commit_transaction);
using DetachFunction = decltype(&isc_detach_database);

// Constant-initialised: loading the library runs no code of its own.
std::atomic<QFunctionPointer> g_settled{nullptr};

} // namespace

ClientLibrary::ClientLibrary(const QString& fileName) : m_library(fileName)
{
    // Already loaded by the driver: this only finds it again.
    m_library.setLoadHints(QLibrary::PreventUnloadHint);
    // On failure the function pointers all stay null, which the methods test before they call
    // through them.
    if (!m_library.load())
        return;
    // Kept as untyped function pointers; each call casts back to the type taken from the
    // declaration in ibase.h.
    m_attach = m_library.resolve("isc_attach_database");
    m_cancel = m_library.resolve("fb_cancel_operation");
    m_databaseHandle = m_library.resolve("fb_get_database_handle");
    m_databaseInfo = m_library.resolve("isc_database_info");
    m_startTransaction = m_library.resolve("isc_start_transaction");
    m_executeImmediate = m_library.resolve("isc_dsql_execute_immediate");
    m_commit = m_library.resolve("isc_commit_transaction");
    m_detach = m_library.resolve("isc_detach_database");
}

void ClientLibrary::takeSignalsNow()
{
#if defined(Q_OS_UNIX)
    // The address of the attach function stands for the library: a second object for the same
    // library stops here, while another library has another address and goes on.
    if (!m_attach || g_settled.load() == m_attach)
        return;
    // A parameter block the client refuses before it looks for any server or file.
    ISC_STATUS status[ISC_STATUS_LENGTH] = {};
    isc_db_handle db = 0;
    const ISC_SCHAR refused[] = {ISC_SCHAR(0x7F)};
    // The call is meant to fail, so its status is not read and there is no attachment to detach
    // afterwards.
    reinterpret_cast<AttachFunction>(m_attach)(status, 0, "", &db, short(sizeof refused), refused);
    g_settled.store(m_attach);
#endif
}

quintptr ClientLibrary::databaseHandle(const QVariant& driverHandle, bool attachmentObject) const
{
    if (!driverHandle.isValid())
        return 0;
    if (attachmentObject) {
        // Any type but void* is turned away, as the value is about to be handed to the client as
        // an attachment object.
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
    // The client wants the address of a handle; a local copy keeps the caller's number unchanged.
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
    // Has to come second: left disabled, the attachment would ignore later cancels.
    cancel(handle, fb_cancel_enable);
}

qint64 ClientLibrary::attachmentId(quintptr handle) const
{
    if (!handle || !m_databaseInfo)
        return 0;
    ISC_STATUS status[ISC_STATUS_LENGTH] = {};
    auto h = isc_db_handle(handle);
    const ISC_SCHAR items[] = {isc_info_attachment_id, isc_info_end};
    ISC_SCHAR buffer[32] = {};
    // The reply holds the item code, a length in two bytes and then the value, both with the low
    // byte first. Length bytes 04 00 and value bytes 2A 01 00 00 give 0x12A, which is 298.
    reinterpret_cast<InfoFunction>(m_databaseInfo)(status, &h, short(sizeof items), items, short(sizeof buffer), buffer);
    if (status[1] != 0 || buffer[0] != isc_info_attachment_id)
        return 0;
    const int length = int(static_cast<unsigned char>(buffer[1])) | (int(static_cast<unsigned char>(buffer[2])) << 8);
    // At most 8 bytes fit the 64-bit result, and this also keeps the loop within the buffer: the
    // last index read is 3 + 7 = 10 of 32.
    if (length < 1 || length > 8)
        return 0;
    quint64 id = 0;
    // Going through unsigned char stops bytes from 0x80 up from being sign-extended into the
    // higher bits.
    for (int i = 0; i < length; ++i)
        id |= quint64(static_cast<unsigned char>(buffer[3 + i])) << (8 * i);
    return qint64(id);
}

bool ClientLibrary::cancelFromOutside(const QByteArray& database, const QByteArray& dpb, qint64 id) const
{
    // attachmentId() gives 0 for an unknown attachment, which ends here before anything connects.
    // All five functions are required up front, so an attachment is not opened that could not be
    // closed again.
    if (id <= 0 || !m_attach || !m_startTransaction || !m_executeImmediate || !m_commit || !m_detach)
        return false;
    ISC_STATUS status[ISC_STATUS_LENGTH] = {};
    isc_db_handle db = 0;
    reinterpret_cast<AttachFunction>(m_attach)(status, short(database.size()), database.constData(), &db,
                                               short(dpb.size()), dpb.constData());
    if (status[1] != 0)
        return false;
    isc_tr_handle transaction = 0;
    // No parameter block is given, so the transaction starts with the client's defaults.
    reinterpret_cast<StartFunction>(m_startTransaction)(status, &transaction, 1, &db, 0, nullptr);
    bool done = false;
    if (status[1] == 0) {
        // Deleting a statement's monitoring record cancels it. The number is ours, not outside input.
        const QByteArray sql = "delete from MON$STATEMENTS where MON$STATE = 1 and MON$ATTACHMENT_ID = "
                               + QByteArray::number(id);
        // Length 0 tells the client that the statement ends at its null character; 3 is the SQL
        // dialect.
        reinterpret_cast<ImmediateFunction>(m_executeImmediate)(status, &db, &transaction, 0, sql.constData(), 3, nullptr);
        done = status[1] == 0;
        // The commit and the detach get status arrays of their own; the result was already taken
        // from the delete.
        ISC_STATUS ended[ISC_STATUS_LENGTH] = {};
        reinterpret_cast<CommitFunction>(m_commit)(ended, &transaction);
    }
    ISC_STATUS detached[ISC_STATUS_LENGTH] = {};
    // Reached also when the transaction could not start, since the extra attachment would
    // otherwise stay open.
    reinterpret_cast<DetachFunction>(m_detach)(detached, &db);
    return done;
}

} // namespace toolkit
