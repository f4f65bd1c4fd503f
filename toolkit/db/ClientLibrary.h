#pragma once

#include <QLibrary>
#include <QString>

class QVariant;

namespace toolkit {

// The few entry points of Firebird's client library that the connection uses beside the driver:
// to settle its signal handling before any wait, and to end what an attachment is waiting for.
// Made from the client library itself, or from a driver plugin linked against it (its entry points
// are found through the plugin's own dependencies).
class ClientLibrary {
public:
    explicit ClientLibrary(const QString& fileName);
    ClientLibrary(const ClientLibrary&) = delete;
    ClientLibrary& operator=(const ClientLibrary&) = delete;

    // The client takes SIGINT and SIGTERM for itself on the first attach of the process, and keeps
    // them while that attach waits. This makes it take them now, with a request it refuses at
    // once, so that the caller can put the host's handling back before anything waits. Once per
    // client library; nothing off POSIX.
    void takeSignalsNow();

    // The number fb_cancel_operation knows an open attachment by, from the driver's handle():
    // the attachment object (attachmentObject, the project's driver), else that number itself
    // (Qt's driver). 0: none.
    quintptr databaseHandle(const QVariant& driverHandle, bool attachmentObject) const;
    // Ends whatever the attachment is waiting for and closes its connection to the server, so
    // that the call waiting on it returns with an error. Safe from any thread, also when the
    // attachment has gone meanwhile.
    void abort(quintptr handle) const;
    // Cancels what the attachment is doing now (from any thread); its call returns "cancelled"
    // and the connection stays.
    void raise(quintptr handle) const;
    // Forgets a cancel that came after the call it was meant for had ended.
    void clearCancel(quintptr handle) const;
    // The attachment's number on the server (MON$ATTACHMENT_ID); 0 when unknown.
    qint64 attachmentId(quintptr handle) const;
    // Cancels the statement that attachment id is running, from an attachment of its own to
    // database (UTF-8, as the connection names it) made with dpb: a server does not take a cancel
    // sent on the busy attachment itself while the statement sorts. Blocks; false when it could
    // not be done.
    bool cancelFromOutside(const QByteArray& database, const QByteArray& dpb, qint64 id) const;

private:
    void cancel(quintptr handle, int option) const;

    QLibrary m_library;
    QFunctionPointer m_attach = nullptr;
    QFunctionPointer m_cancel = nullptr;
    QFunctionPointer m_databaseHandle = nullptr;
    QFunctionPointer m_databaseInfo = nullptr;
    QFunctionPointer m_startTransaction = nullptr;
    QFunctionPointer m_executeImmediate = nullptr;
    QFunctionPointer m_commit = nullptr;
    QFunctionPointer m_detach = nullptr;
};

} // namespace toolkit
