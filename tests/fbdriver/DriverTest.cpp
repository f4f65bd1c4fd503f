/*
 * Gives each test object its own named Qt SQL connection and adds the fixture's binary directory
 * to Qt's plugin search path.
 */
#include "tests/fbdriver/DriverTest.h"

#include "tests/fixture/Fixture.h"

#include <QCoreApplication>

namespace drivertest {

void registerDriver()
{
    QCoreApplication::addLibraryPath(fixture::binaryDir());
}

TestConnection::TestConnection(const QString& databaseName, const QString& options)
{
    static int count = 0;
    m_name = QStringLiteral("fbdriver-test-%1").arg(++count);
    m_db = QSqlDatabase::addDatabase(QStringLiteral("VANTRELFB"), m_name);
    m_db.setDatabaseName(databaseName);
    m_db.setConnectOptions(options);
}

TestConnection::~TestConnection()
{
    m_db.close();
    // The member handle has to be emptied first: removeDatabase() warns about a connection still
    // in use while a copy refers to it.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

bool TestConnection::open(const QString& user, const QString& password)
{
    return m_db.open(user, password);
}

} // namespace drivertest
