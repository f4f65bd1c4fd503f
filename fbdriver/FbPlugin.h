#pragma once

#include <QSqlDriverPlugin>

// Makes FbDriver for the key "VANTRELFB".
class FbPlugin : public QSqlDriverPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QSqlDriverFactoryInterface_iid FILE "vantrelfb.json")
public:
    explicit FbPlugin(QObject* parent = nullptr);
    QSqlDriver* create(const QString& key) override;
};
