#pragma once

#include "fbdriver/FbRef.h"

#include <QByteArray>
#include <QSqlError>
#include <QString>

#include <firebird/Interface.h>

#include <memory>
#include <vector>

class FbCodec;

// One attachment to a Firebird database with its status object and text converters: what the driver
// and its results share. Every call on the attachment and its children reports through status().
class FbConnection
{
public:
    struct Settings {
        QString vendorLib;
        QByteArray charset = QByteArrayLiteral("UTF8");
        int charsetId = 4;
        QByteArray role;
        int dialect = 3;
        bool waitOnLocks = true;
        bool snapshot = false; // RepeatableRead: concurrency instead of read committed
        int connectTimeout = 0; // seconds the client waits for the server's first answer; 0: its default
    };

    // Reads "KEY=VALUE;KEY=VALUE" connect options; unknown keys are ignored.
    static bool parseOptions(const QString& options, Settings* settings, QString* error);

    FbConnection(Firebird::IMaster* master, const Settings& settings, std::unique_ptr<FbCodec> codec);
    ~FbConnection();
    FbConnection(const FbConnection&) = delete;
    FbConnection& operator=(const FbConnection&) = delete;

    // The password only goes into the attach request; our copies are wiped afterwards.
    bool attach(const QString& database, const QString& user, const QString& password, QSqlError* error);
    // Releases the attachment, also when the server has gone away.
    void detach();

    Firebird::IMaster* master() const { return m_master; }
    Firebird::IAttachment* attachment() const { return m_attachment.get(); }
    Firebird::CheckStatusWrapper* status() { return &m_status; }
    bool failed() const { return (m_status.getState() & Firebird::IStatus::STATE_ERRORS) != 0; }
    const Settings& settings() const { return m_settings; }

    // The connection's own set, used for statement text, parameters and undeclared (NONE) columns.
    const FbCodec* codec() const { return m_codec.get(); }
    // The converter for text the server says is in charsetId; nullptr means bytes (OCTETS).
    const FbCodec* codecFor(int charsetId);

    // The error now in status(). Notes a lost connection, after which every call fails the same way.
    QSqlError takeError(const QString& driverText, QSqlError::ErrorType type);
    // Forgets an error nobody is told about (cleaning up), but still notes a lost connection.
    void dropError();
    bool isLost() const { return m_lost; }
    QSqlError lostError() const { return m_lostError; }

    // A read-only transaction as the settings ask; empty with status() set on failure.
    FbRef<Firebird::ITransaction> startTransaction();
    // Commits (read-only, so nothing is written), closes, frees; the reference is always let go,
    // also when the call fails or the connection is lost.
    void endTransaction(FbRef<Firebird::ITransaction>& transaction);
    void closeCursor(FbRef<Firebird::IResultSet>& cursor);
    void freeStatement(FbRef<Firebird::IStatement>& statement);

    static bool isLostCode(const intptr_t* vector);
    static void wipe(void* data, size_t size);

private:
    void noteLost(const QSqlError& error);
    // Runs call, which ends object and so releases it when it succeeds. False when it failed or,
    // the connection being lost, was not tried: the reference is still object's to let go.
    template <typename T, typename Call>
    bool ended(FbRef<T>& object, Call call);

    Firebird::IMaster* m_master;
    Firebird::IUtil* m_util;
    FbRef<Firebird::IProvider> m_provider;
    Firebird::IStatus* m_rawStatus;
    Firebird::CheckStatusWrapper m_status;
    FbRef<Firebird::IAttachment> m_attachment;
    Settings m_settings;
    std::vector<unsigned char> m_tpb;
    std::unique_ptr<FbCodec> m_codec;
    std::vector<std::unique_ptr<FbCodec>> m_codecs; // opened on first use, by charset id
    bool m_lost = false;
    QSqlError m_lostError;
};
