#pragma once

// Shared by the driver's suites: finding the built plugin and one named connection per test.

#include <QSqlDatabase>
#include <QString>

namespace drivertest {

// Lets QSqlDatabase find the plugin built into <build>/sqldrivers. Call before any SQL.
void registerDriver();

// A VANTRELFB connection under a unique name, removed when the object goes.
class TestConnection
{
public:
    explicit TestConnection(const QString& databaseName, const QString& options = QStringLiteral("CHARSET=UTF8"));
    ~TestConnection();
    TestConnection(const TestConnection&) = delete;
    TestConnection& operator=(const TestConnection&) = delete;

    bool open(const QString& user, const QString& password);
    QSqlDatabase& db() { return m_db; }
    QString name() const { return m_name; }

private:
    QString m_name;
    QSqlDatabase m_db;
};

} // namespace drivertest
