#pragma once

#include "toolkit/db/FieldType.h"

#include <QVariant>

#include <cstddef>
#include <memory>
#include <vector>

namespace toolkit {

// Rows held in memory, packed: each row is one run of bytes in a block arena (text as UTF-8
// with a length prefix, numbers and dates as 8 bytes), so that a million rows cost little more
// than their text. Reading a cell decodes it; rewriting a row appends a new copy.
class RecordStore {
public:
    void setTypes(std::vector<FieldType> types);
    const std::vector<FieldType>& types() const { return m_types; }
    int columnCount() const { return int(m_types.size()); }
    int rowCount() const { return int(m_rows.size()); }

    void clear();
    void reserve(std::size_t rows) { m_rows.reserve(rows); }

    // values: one per column, in column order.
    void appendRow(const QVariant* values);
    void setRow(int row, const QVariant* values);

    QVariant value(int row, int col) const;
    bool isNull(int row, int col) const;
    void readRow(int row, std::vector<QVariant>& out) const;

    std::size_t bytesUsed() const;

private:
    const char* encode(const QVariant* values);
    std::size_t prepareBytes(const QVariant* values);
    char* putBytes(char* p, std::size_t column);
    static char* putFixed(char* p, FieldType t, const QVariant& v);
    static const char* skip(FieldType t, const char* p);
    static QVariant decode(FieldType t, const char* p);

    std::vector<FieldType> m_types;
    std::vector<const char*> m_rows;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::vector<std::size_t> m_blockSizes;
    char* m_free = nullptr;
    std::size_t m_freeLeft = 0;
    // What encode() reads each text column from, kept between rows so that it allocates nothing.
    struct TextColumn {
        const QString* text = nullptr;
        QString converted;
        QByteArray bytes;
    };
    std::vector<TextColumn> m_text;
};

} // namespace toolkit
