#pragma once

#include <QMetaType>
#include <QString>

namespace toolkit {

enum class FieldType {
    String,   // text, size in characters
    Integer,  // 32-bit
    LargeInt, // 64-bit
    Float,    // double
    Bcd,      // exact decimal, kept as its digits ("-1234.50")
    Boolean,
    Date,
    Time,
    DateTime,
    Memo,     // long text
    Blob,     // bytes
};

bool isNumeric(FieldType t);
// The field type for a column the driver reports; exactDecimals when the driver gives NUMERIC as text.
FieldType fieldTypeFor(QMetaType type, int scale, bool exactDecimals);

// A field's definition: what a client dataset is created from.
struct FieldDef {
    QString name;
    FieldType type = FieldType::String;
    int size = 0; // characters for String; 0 otherwise
    bool required = false;
    QString displayLabel;
};

} // namespace toolkit
