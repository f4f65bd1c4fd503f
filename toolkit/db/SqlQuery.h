#pragma once

#include "toolkit/db/SqlDataSet.h"

namespace toolkit {

// A forward-only query for single-row checks: open runs the statement and exposes its first row
// by field name; the statement and its transaction are let go at once.
class SqlQuery : public SqlDataSet {
    Q_OBJECT
public:
    explicit SqlQuery(QObject* parent = nullptr) : SqlDataSet(parent) {}
    void setSql(const QString& text) { setCommandText(text); }
    QString sql() const { return commandText(); }

protected:
    void doOpen() override
    {
        SqlDataSet::doOpen();
        releaseStatement();
    }
};

} // namespace toolkit
