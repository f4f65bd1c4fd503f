#pragma once

// ARRAY columns cannot be written in SQL: the suites write them through the client library's own
// array functions (isc_array_lookup_bounds, isc_array_put_slice), the way programs of Firebird's
// own API do, on a connection of their own.

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace drivertest {

struct ArrayValue {
    QString column;
    // One list per dimension, the last varying fastest. Integers and NUMERIC elements as the
    // integers the column stores (NUMERIC scaled); text as QString (UTF-8 on the wire) or
    // QByteArray (as it is), padded with spaces to a CHAR element's length in bytes.
    QVariant value;
};

// Sets each column of the row of table where keyColumn = key. Empty when written, else why not.
QString writeArrays(const QString& clientLibrary, const QString& database, const QString& user, const QString& password,
                    const QString& table, const QString& keyColumn, int key, const QList<ArrayValue>& values);

} // namespace drivertest
