/*
 * Stores array values into chosen columns of one table row by calling the database client's C
 * functions, which are looked up in a library loaded at run time. Each value is flattened into a
 * list of elements, encoded into a byte buffer laid out as the column's descriptor says, and sent
 * to the server, which hands back an array id. A single update statement then binds those ids to
 * the row. Everything from the descriptor lookup to the update shares one attachment and one
 * transaction, so either every column changes or none does.
 */
#include "tests/fbdriver/ArrayWriter.h"

#include <QDate>
#include <QDateTime>
#include <QLibrary>
#include <QTime>

#include <ibase.h>

#include <cstring>
#include <memory>
#include <vector>

namespace drivertest {

namespace {

// The client's functions, with the calling convention its header gives them (stdcall on 32-bit
// Windows).
struct Client {
    // Only the types are taken from the header through decltype, so nothing here needs linking
    // against the client; the pointers stay null until resolve fills them.
    decltype(&isc_attach_database) attach = nullptr;
    decltype(&isc_detach_database) detach = nullptr;
    decltype(&isc_start_multiple) start = nullptr;
    decltype(&isc_commit_transaction) commit = nullptr;
    decltype(&isc_rollback_transaction) rollback = nullptr;
    decltype(&isc_array_lookup_bounds) lookupBounds = nullptr;
    decltype(&isc_array_put_slice) putSlice = nullptr;
    decltype(&isc_dsql_execute_immediate) executeImmediate = nullptr;
    decltype(&fb_interpret) interpret = nullptr;
};

template <typename F>
bool resolve(QLibrary& library, const char* name, F* f)
{
    *f = reinterpret_cast<F>(library.resolve(name));
    return *f != nullptr;
}

// The interpret call moves p on to the next message and returns 0 after the last one, so the loop
// joins the whole chain with spaces. The status array itself is only read.
QString statusText(const Client& c, const ISC_STATUS* status)
{
    QString text;
    char buffer[1024];
    const ISC_STATUS* p = status;
    while (c.interpret(buffer, sizeof buffer, &p) > 0)
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + QString::fromUtf8(buffer);
    return text;
}

// Elements in storage order: the last subscript varies fastest.
void flatten(const QVariant& value, QVariantList* out)
{
    // Recursion goes depth first, so {{1, 2}, {3, 4}} becomes 1, 2, 3, 4. An empty list adds
    // nothing, which the caller notices by its element count.
    if (value.typeId() != QMetaType::QVariantList) {
        out->append(value);
        return;
    }
    for (const QVariant& v : value.toList())
        flatten(v, out);
}

template <typename T>
void put(std::vector<char>* slice, size_t at, T value)
{
    // Copied bytewise because an element's offset in the char buffer need not be aligned for T.
    std::memcpy(slice->data() + at, &value, sizeof value);
}

// One element into the slice at its place; false when it does not fit the column.
bool encode(const ISC_ARRAY_DESC& d, const QVariant& v, std::vector<char>* slice, size_t at, size_t size)
{
    switch (d.array_desc_dtype) {
    case blr_short:
        put(slice, at, qint16(v.toLongLong()));
        return true;
    case blr_long:
        put(slice, at, qint32(v.toLongLong()));
        return true;
    case blr_int64:
        put(slice, at, v.toLongLong());
        return true;
    case blr_float:
        put(slice, at, v.toFloat());
        return true;
    case blr_double:
    case blr_d_float:
        put(slice, at, v.toDouble());
        return true;
    case blr_bool:
        (*slice)[at] = v.toBool() ? 1 : 0;
        return true;
    case blr_sql_date:
        // Dates are day counts from 17 November 1858, which is day 0; 1 January 2000 gives 51544.
        put(slice, at, ISC_DATE(QDate(1858, 11, 17).daysTo(v.toDate())));
        return true;
    case blr_sql_time:
        // Times count in ten-thousandths of a second, hence milliseconds times 10: 00:00:01 is
        // 1000 ms and becomes 10000.
        put(slice, at, ISC_TIME(v.toTime().msecsSinceStartOfDay() * 10));
        return true;
    case blr_timestamp: {
        const QDateTime t = v.toDateTime();
        ISC_TIMESTAMP ts;
        ts.timestamp_date = ISC_DATE(QDate(1858, 11, 17).daysTo(t.date()));
        ts.timestamp_time = ISC_TIME(t.time().msecsSinceStartOfDay() * 10);
        put(slice, at, ts);
        return true;
    }
    case blr_text:
    case blr_varying:
    case blr_cstring: {
        const QByteArray bytes = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
        const size_t length = size_t(d.array_desc_length);
        // The limit is in bytes, not characters: an "é" takes two of them in UTF-8.
        if (size_t(bytes.size()) > length)
            return false;
        if (d.array_desc_dtype == blr_text) {
            // Fixed-length text is padded with spaces, since the buffer starts out as zeros: "ab"
            // in five bytes becomes "ab" and three spaces.
            std::memset(slice->data() + at, ' ', size);
            std::memcpy(slice->data() + at, bytes.constData(), size_t(bytes.size()));
        } else {
            // The array functions take varying elements NUL-terminated, in a place two bytes longer.
            std::memcpy(slice->data() + at, bytes.constData(), size_t(bytes.size()));
        }
        return true;
    }
    default:
        return false;
    }
}

size_t elementSize(const ISC_ARRAY_DESC& d)
{
    switch (d.array_desc_dtype) {
    case blr_varying:
    case blr_cstring:
        // A varying column of length 10 takes 12 bytes per element, so even a full 10-byte value
        // is followed by zeros from the cleared buffer.
        return size_t(d.array_desc_length) + 2;
    default:
        return size_t(d.array_desc_length);
    }
}

} // namespace

// Returns an empty string on success, otherwise the reason for the failure. Table and column names
// go into the SQL text as given, without quoting.
QString writeArrays(const QString& clientLibrary, const QString& database, const QString& user, const QString& password,
                    const QString& table, const QString& keyColumn, int key, const QList<ArrayValue>& values)
{
    QLibrary library(clientLibrary);
    if (!library.load())
        return QStringLiteral("cannot load ") + clientLibrary + QStringLiteral(": ") + library.errorString();
    Client c;
    if (!resolve(library, "isc_attach_database", &c.attach) || !resolve(library, "isc_detach_database", &c.detach)
        || !resolve(library, "isc_start_multiple", &c.start) || !resolve(library, "isc_commit_transaction", &c.commit)
        || !resolve(library, "isc_rollback_transaction", &c.rollback)
        || !resolve(library, "isc_array_lookup_bounds", &c.lookupBounds)
        || !resolve(library, "isc_array_put_slice", &c.putSlice)
        || !resolve(library, "isc_dsql_execute_immediate", &c.executeImmediate)
        || !resolve(library, "fb_interpret", &c.interpret))
        return QStringLiteral("the client lacks the array functions");

    ISC_STATUS status[ISC_STATUS_LENGTH] = {};
    // The parameter block is a version byte followed by entries of tag, length and value. The
    // length is a single byte, so a value must not exceed 255 bytes.
    QByteArray dpb(1, char(isc_dpb_version1));
    const auto add = [&dpb](char tag, const QByteArray& value) {
        dpb += tag;
        dpb += char(value.size());
        dpb += value;
    };
    add(isc_dpb_user_name, user.toUtf8());
    add(isc_dpb_password, password.toUtf8());
    add(isc_dpb_lc_ctype, "UTF8");
    const QByteArray name = database.toUtf8();
    isc_db_handle db = 0;
    if (c.attach(status, short(name.size()), name.constData(), &db, short(dpb.size()), dpb.constData()))
        return statusText(c, status);
    isc_tr_handle tr = 0;
    // One database, the default transaction parameters (the client's transaction block).
    struct {
        // The client receives this block as an untyped pointer, so the order and types of the
        // members must stay as they are.
        isc_db_handle* db;
        long tpbLength;
        const char* tpb;
    } teb{&db, 0, nullptr};
    QString failure;
    if (c.start(status, &tr, 1, &teb)) {
        // The text is taken before detaching, because the detach call writes to the same status
        // array.
        failure = statusText(c, status);
        c.detach(status, &db);
        return failure;
    }

    const QByteArray relation = table.toUtf8();
    // Sized once up front: the update's parameters point into this vector, so it must not
    // reallocate before the statement has run.
    std::vector<ISC_QUAD> ids(size_t(values.size()));
    QString sql = QStringLiteral("update %1 set ").arg(table);
    for (qsizetype i = 0; i < values.size() && failure.isEmpty(); ++i) {
        const ArrayValue& a = values.at(i);
        ISC_ARRAY_DESC desc{};
        const QByteArray field = a.column.toUtf8();
        if (c.lookupBounds(status, &db, &tr, relation.constData(), field.constData(), &desc)) {
            failure = a.column + QStringLiteral(": ") + statusText(c, status);
            break;
        }
        size_t count = 1;
        // Both bounds are inclusive, so [1:4, 0:2] has 4 * 3 = 12 places.
        for (int dim = 0; dim < desc.array_desc_dimensions; ++dim)
            count *= size_t(desc.array_desc_bounds[dim].array_bound_upper - desc.array_desc_bounds[dim].array_bound_lower + 1);
        QVariantList elements;
        flatten(a.value, &elements);
        const size_t size = elementSize(desc);
        std::vector<char> slice(count * size, 0);
        // Checked before encoding, which indexes the elements up to count.
        if (size_t(elements.size()) != count) {
            failure = QStringLiteral("%1: %2 elements for %3 places").arg(a.column).arg(elements.size()).arg(count);
            break;
        }
        for (size_t e = 0; e < count && failure.isEmpty(); ++e)
            if (!encode(desc, elements.at(qsizetype(e)), &slice, e * size, size))
                failure = QStringLiteral("%1: element %2 does not fit").arg(a.column).arg(e);
        ISC_LONG length = ISC_LONG(slice.size());
        // A zero id asks the client to create a new array; the call below replaces it with the id
        // of the stored one.
        ids[size_t(i)] = ISC_QUAD{};
        if (failure.isEmpty() && c.putSlice(status, &db, &tr, &ids[size_t(i)], &desc, slice.data(), &length))
            failure = a.column + QStringLiteral(": ") + statusText(c, status);
        sql += (i ? QStringLiteral(", ") : QString()) + a.column + QStringLiteral(" = ?");
    }
    if (failure.isEmpty()) {
        sql += QStringLiteral(" where %1 = %2").arg(keyColumn).arg(key);
        // XSQLDA ends in a variable-length array of parameters, so its storage is computed from
        // their number.
        std::vector<char> area(XSQLDA_LENGTH(values.size()), 0);
        auto* in = reinterpret_cast<XSQLDA*>(area.data());
        in->version = SQLDA_VERSION1;
        in->sqln = in->sqld = short(values.size());
        for (qsizetype i = 0; i < values.size(); ++i) {
            XSQLVAR& var = in->sqlvar[i];
            var.sqltype = SQL_ARRAY;
            var.sqllen = sizeof(ISC_QUAD);
            var.sqldata = reinterpret_cast<ISC_SCHAR*>(&ids[size_t(i)]);
        }
        const QByteArray statement = sql.toUtf8();
        // Length 0 tells the client that the statement is NUL-terminated; the 3 is the SQL
        // dialect.
        if (c.executeImmediate(status, &db, &tr, 0, statement.constData(), 3, in))
            failure = statusText(c, status);
    }
    if (failure.isEmpty() && c.commit(status, &tr))
        failure = statusText(c, status);
    // Also reached when the commit fails. The error text is already saved, so the rollback may
    // overwrite the status.
    if (!failure.isEmpty())
        c.rollback(status, &tr);
    c.detach(status, &db);
    return failure;
}

} // namespace drivertest
