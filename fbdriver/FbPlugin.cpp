/*
 * Creates the driver Qt asks for by key; another key gets null back.
 */
#include "fbdriver/FbPlugin.h"

#include "fbdriver/FbDriver.h"

FbPlugin::FbPlugin(QObject* parent)
    : QSqlDriverPlugin(parent)
{
}

QSqlDriver* FbPlugin::create(const QString& key)
{
    if (key == QLatin1String("VANTRELFB"))
        return new FbDriver();
    return nullptr;
}
