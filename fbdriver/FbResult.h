#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>
#include <QVariant>

#include <memory>
#include <vector>

class FbArray;
class FbCodec;
class FbConnection;
class FbDriver;

namespace Firebird {
class IMessageMetadata;
class IResultSet;
class IStatement;
class ITransaction;
} // namespace Firebird

// One statement on an FbDriver connection, read forward (QuerySize is unknown); a query that is not
// forward-only keeps its rows so that it can go back.
//
// Transactions: the statement runs in a read-only read-committed transaction, which ends when its
// rows are done (all fetched, finish(), a new exec, clear() or destruction). A prepared statement
// that is executed again keeps one transaction for its further runs until it goes: read committed
// sees every commit at each run anyway, and ending a transaction costs a round trip to the server.
// Under RepeatableRead every exec starts and ends its own, since a snapshot would go stale.
//
// ARRAY columns are read whole when their row is fetched, as QVariantLists of their elements (one
// list per dimension); a value that cannot be read fails the fetch instead of reading as NULL.
class FbResult : public QSqlResult
{
public:
    explicit FbResult(const FbDriver* driver);
    ~FbResult() override;

    // Lets go of every Firebird object; the driver calls it before it detaches.
    void releaseHandles();

    QVariant handle() const override;

protected:
    QVariant data(int index) override;
    bool isNull(int index) override;
    bool reset(const QString& query) override;
    bool prepare(const QString& query) override;
    bool exec() override;
    bool fetch(int index) override;
    bool fetchNext() override;
    bool fetchPrevious() override;
    bool fetchFirst() override;
    bool fetchLast() override;
    int size() override;
    int numRowsAffected() override;
    QSqlRecord record() const override;
    void detachFromResultSet() override;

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
    // How one parameter travels: a type of the message we send.
    struct Wire {
        unsigned type = 0;
        int subType = 0;
        unsigned length = 0;
        int scale = 0;
        unsigned charset = 0;
    };
    struct Slot {
        unsigned offset = 0;
        unsigned nullOffset = 0;
    };
    enum class Rows { None, Cursor, Single };

    static bool fits(const Wire& want, const Wire& have);
    FbConnection* connection() const;
    bool fail(const QString& driverText, QSqlError::ErrorType type = QSqlError::StatementError);
    bool failNotOpen();
    bool describe();
    bool bindParameters(Firebird::IMessageMetadata** metadata);
    bool chooseWire(int index, const QVariant& value, Wire* wire, QByteArray* bytes, bool* isNull,
                    QString* error) const;
    QString parameterName(int index) const;
    Firebird::IMessageMetadata* buildInput(const std::vector<Wire>& wires);
    void layout(Firebird::IMessageMetadata* metadata, std::vector<Slot>* slots, unsigned* size);
    bool writeBlob(const QByteArray& bytes, unsigned char* target);
    bool readRow();
    bool readSpecialColumns();
    bool readArray(ArrayColumn* column, const unsigned char* id, QVariant* out);
    QVariant elementValue(const FbArray& array, const unsigned char* p, const FbCodec* codec) const;
    QVariant arrayLevel(const FbArray& array, const unsigned char*& p, size_t dimension, const FbCodec* codec) const;
    void finishRows();
    void statementDone();
    void releaseStatement();
    QVariant value(const Column& column, const unsigned char* row);
    QVariant nullValue(const Column& column) const;
    QVariant decimalValue(qint64 scaled, int scale) const;
    QVariant decimalTextValue(const char* text, qsizetype size) const;
    QByteArray readBlob(const unsigned char* id);
    QList<QVariant> materialize();

    Firebird::IStatement* m_statement = nullptr;
    Firebird::IResultSet* m_cursor = nullptr;
    Firebird::ITransaction* m_transaction = nullptr;
    Firebird::IMessageMetadata* m_out = nullptr;
    Firebird::IMessageMetadata* m_inServer = nullptr; // as the server describes the parameters
    Firebird::IMessageMetadata* m_inBuilt = nullptr;  // ours, when values need other types
    unsigned m_statementType = 0;
    bool m_hasCursor = false;
    int m_runs = 0;     // execs since prepare
    int m_affected = -1;
    Rows m_rows = Rows::None;
    bool m_singlePending = false;

    std::vector<Column> m_columns;
    std::vector<ArrayColumn> m_arrays;
    bool m_hasSpecialColumns = false; // arrays, or types we cannot read: looked at as each row comes
    std::vector<unsigned char> m_row;
    std::vector<Wire> m_serverWires;
    std::vector<Wire> m_builtWires;
    std::vector<Slot> m_serverSlots;
    std::vector<Slot> m_builtSlots;
    unsigned m_serverSize = 0;
    unsigned m_builtSize = 0;
    std::vector<Wire> m_wires;         // this exec's choice
    std::vector<QByteArray> m_bytes;   // this exec's text and binary values
    std::vector<unsigned char> m_nulls;
    std::vector<unsigned char> m_inBuffer;

    bool m_cached = false;        // not forward-only: rows kept for going back
    QList<QList<QVariant>> m_cache;
    bool m_useValues = false;     // forward-only last(): the row read before the cursor closed
    QList<QVariant> m_values;

    mutable QSqlRecord m_record;
    mutable bool m_recordBuilt = false;
};
