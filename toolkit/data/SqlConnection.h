#pragma once

#include "toolkit/data/IniFile.h"

#include <QObject>
#include <QSqlDatabase>

class QSqlError;

namespace toolkit {

// The named database connection. Its parameters are ordered name=value lines; with
// loadParamsOnConnect they are replaced, once, by the connection-definitions file's section named
// by connectionName, and the driver comes from the driver-definitions file's section named by
// DriverName. The files are found when the component is created: the per-user settings values
// "Connection Registry File" and "Driver Registry File" (organisation "Vantrel", application
// "Connections"), else dbxconnections.ini and dbxdrivers.ini beside the host's executable.
// The password is handed to the driver at attach and never leaves this object otherwise.
class SqlConnection : public QObject {
    Q_OBJECT
public:
    explicit SqlConnection(QObject* parent = nullptr);
    ~SqlConnection() override;

    void setConnectionName(const QString& v) { m_connectionName = v; }
    QString connectionName() const { return m_connectionName; }
    void setDriverName(const QString& v) { m_driverName = v; }
    QString driverName() const { return m_driverName; }
    void setGetDriverFunc(const QString& v) { m_getDriverFunc = v; }
    QString getDriverFunc() const { return m_getDriverFunc; }
    void setLibraryName(const QString& v) { m_libraryName = v; }
    QString libraryName() const { return m_libraryName; }
    void setVendorLib(const QString& v) { m_vendorLib = v; }
    QString vendorLib() const { return m_vendorLib; }
    void setLoadParamsOnConnect(bool v) { m_loadParamsOnConnect = v; }
    bool loadParamsOnConnect() const { return m_loadParamsOnConnect; }
    void setLoginPrompt(bool v) { m_loginPrompt = v; }
    bool loginPrompt() const { return m_loginPrompt; }

    // The stored parameters, in order. Password is among them; nothing else reads it out.
    void setParams(const NameValueList& params) { m_params = params; }
    NameValueList paramsWithoutSecrets() const;
    QString param(const QString& name) const;
    void setParam(const QString& name, const QString& value);
    QStringList paramNames() const;

    QString connectionsFile() const { return m_connectionsFile; }
    QString driversFile() const { return m_driversFile; }

    void open();  // throws Error
    void close();
    bool connected() const { return m_open; }
    // Closes and opens again: after the server went away.
    void reconnect();

    // The open database (opens it first).
    QSqlDatabase database();
    // The driver gives NUMERIC and DECIMAL as their exact digits.
    bool exactDecimals() const { return m_exactDecimals; }
    // The error says the connection itself is gone (server stopped, network lost).
    static bool isConnectionLost(const QSqlError& e);
    static bool isConnectionLostCode(qint64 code);

Q_SIGNALS:
    // Statements must let go of the database: it is about to close.
    void aboutToClose();
    void connectedChanged(bool connected);

private:
    void locateDefinitions();
    void loadParams();
    QString connectOptions(const QString& driverKey) const;

    QString m_connectionName;
    QString m_driverName;
    QString m_getDriverFunc;
    QString m_libraryName;
    QString m_vendorLib;
    bool m_loadParamsOnConnect = false;
    bool m_loginPrompt = true;
    NameValueList m_params;
    bool m_paramsLoaded = false;
    QString m_connectionsFile;
    QString m_driversFile;
    QString m_dbName; // Qt's name for our QSqlDatabase, unique to this object
    bool m_open = false;
    bool m_exactDecimals = false;
};

} // namespace toolkit
