#pragma once

#include "fbdriver/FbRef.h"

#include <QList>
#include <QMetaType>
#include <QSqlError>
#include <QSqlRecord>
#include <QVariant>

#include <memory>
#include <vector>

class FbArray;
class FbCodec;
class FbConnection;
class QSqlDriver;

namespace Firebird {
class IMessageMetadata;
class ITransaction;
} // namespace Firebird

// The columns of one statement and the row buffer a fetch fills: what each column holds and its
// value in the current row. Types of newer servers are asked for in forms an older program reads
// (INT128 and DECFLOAT as text, times with a zone without it). NUMERIC and DECIMAL come back as the
// precision policy asks, exactly as text under HighPrecision; CHAR padded to its length in
// characters. Blobs are read when their value is asked for, ARRAY columns whole as their row comes,
// both in the transaction the row was read in.
class FbColumns
{
public:
    // What reading values takes from the statement.
    struct Reader {
        FbConnection* connection = nullptr;
        Firebird::ITransaction* transaction = nullptr; // the row's; nullptr once it has ended
        QSql::NumericalPrecisionPolicy precision = QSql::LowPrecisionDouble;
        const QSqlDriver* driver = nullptr; // for what only the system tables tell
    };

    FbColumns();
    ~FbColumns();
    FbColumns(const FbColumns&) = delete;
    FbColumns& operator=(const FbColumns&) = delete;

    // The columns as the server describes them; false with c->status() set. The length of the row
    // is asked for last: a failure there shows in c->status() afterwards.
    bool describe(FbConnection* c, FbRef<Firebird::IMessageMetadata> server);
    void clear();

    bool isEmpty() const { return m_columns.empty(); }
    int count() const { return int(m_columns.size()); }
    // The message a fetch fills, and its buffer: the current row.
    Firebird::IMessageMetadata* metadata() const { return m_out.get(); }
    std::vector<unsigned char>& row() { return m_row; }

    bool isNull(int index) const;
    // A value of the current row; a blob that cannot be read is a null value, with *error set.
    QVariant value(const Reader& reader, int index, QSqlError* error);
    QList<QVariant> values(const Reader& reader, QSqlError* error);
    // Arrays are read, and columns of types that cannot be read refused, as each row comes; false
    // with *error set.
    bool readRow(const Reader& reader, QSqlError* error);

    QSqlRecord record(FbConnection* c, const QSqlDriver* driver) const;

private:
    enum class Kind : unsigned char {
        Null, Char, VarChar, Bytes, VarBytes, Short, Long, Int64, Decimal, DecimalText,
        Float, Double, Date, Time, Timestamp, Boolean, TextBlob, Blob, Array, Unsupported
    };
    struct Column {
        Kind kind = Kind::Unsupported;
        unsigned char width = 0; // Decimal: bytes of the scaled integer
        int scale = 0;
        unsigned type = 0;
        unsigned offset = 0;
        unsigned nullOffset = 0;
        unsigned length = 0;
        int charLength = 0;      // Char: characters the column holds
        int subType = 0;         // Short, Long, Int64, Decimal: 1 NUMERIC, 2 DECIMAL
        unsigned declaredType = 0; // as the server describes it, before we ask for another type
        int arraySlot = -1;      // Array: its place in m_arrays
        const FbCodec* codec = nullptr;
    };
    // An ARRAY column: its elements as the system tables describe them (looked up on the first
    // value), and the value of the current row.
    struct ArrayColumn {
        QString name;
        QString relation;
        QString field;
        bool described = false;
        std::unique_ptr<FbArray> array;
        QString error;
        QVariant value;
    };

    // The type a value of kind has (and its null value), as the precision policy asks.
    static QMetaType typeOf(Kind kind, QSql::NumericalPrecisionPolicy precision);
    static QVariant decimalValue(qint64 scaled, int scale, QSql::NumericalPrecisionPolicy precision);
    static QVariant decimalTextValue(const char* text, qsizetype size, QSql::NumericalPrecisionPolicy precision);
    static QVariant elementValue(const FbArray& array, const unsigned char* p, const FbCodec* codec,
                                 QSql::NumericalPrecisionPolicy precision);
    static QVariant arrayLevel(const FbArray& array, const unsigned char*& p, size_t dimension, const FbCodec* codec,
                               QSql::NumericalPrecisionPolicy precision);

    bool askReadableTypes(FbConnection* c);
    void describeColumn(FbConnection* c, unsigned index);
    QString text(FbConnection* c, const char* name) const;
    QVariant valueOf(const Reader& reader, const Column& column, QSqlError* error);
    QByteArray readBlob(const Reader& reader, const unsigned char* id, QSqlError* error);
    bool readArray(const Reader& reader, ArrayColumn* column, const unsigned char* id, QSqlError* error);

    FbRef<Firebird::IMessageMetadata> m_out;
    std::vector<Column> m_columns;
    std::vector<ArrayColumn> m_arrays;
    bool m_hasSpecialColumns = false; // arrays, or types we cannot read: looked at as each row comes
    std::vector<unsigned char> m_row;
    mutable QSqlRecord m_record;
    mutable bool m_recordBuilt = false;
};
