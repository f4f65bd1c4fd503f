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
#if defined(Q_OS_WIN)
    // The client the project builds, by its full path, unless the case names one.
    const QString client = fixture::clientLibrary();
    if (!options.contains(QLatin1String("VENDORLIB=")))
        m_db.setConnectOptions(QStringLiteral("VENDORLIB=") + client + (options.isEmpty() ? QString() : QStringLiteral(";") + options));
    else
        m_db.setConnectOptions(options);
#else
    m_db.setConnectOptions(options);
#endif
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
