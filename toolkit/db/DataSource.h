#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

namespace toolkit {

class DataSet;

// Points bound views at one dataset; re-pointing it moves them all.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject* parent = nullptr) : QObject(parent) {}

    void setDataSet(DataSet* dataSet);
    DataSet* dataSet() const { return m_dataSet; }

Q_SIGNALS:
    void dataSetChanged(toolkit::DataSet* dataSet);

private:
    QPointer<DataSet> m_dataSet;
    QMetaObject::Connection m_destroyed;
};

// What a bound control keeps of its data source: the control is handed the source's dataset when it
// links, again whenever the source is re-pointed, and null when the source goes away.
class DataSourceLink {
public:
    DataSourceLink() = default;
    DataSourceLink(const DataSourceLink&) = delete;
    DataSourceLink& operator=(const DataSourceLink&) = delete;
    ~DataSourceLink() { unlink(); }

    // Links to source (null: to none) and hands bind its dataset, bind running in context's thread
    // and never after context is gone. Does nothing when already linked to source.
    void link(DataSource* source, QObject* context, const std::function<void(DataSet*)>& bind);
    DataSource* source() const { return m_source; }

private:
    void unlink();

    QPointer<DataSource> m_source;
    QMetaObject::Connection m_changed;
    QMetaObject::Connection m_destroyed;
};

// Connections a control holds to its dataset, all let go of at once; at the latest when the control's
// own destructor has run, before its base classes are torn down.
class ConnectionList {
public:
    ConnectionList() = default;
    ConnectionList(const ConnectionList&) = delete;
    ConnectionList& operator=(const ConnectionList&) = delete;
    ~ConnectionList() { clear(); }

    void add(const QMetaObject::Connection& c) { m_connections.push_back(c); }
    void clear();

private:
    std::vector<QMetaObject::Connection> m_connections;
};

} // namespace toolkit
