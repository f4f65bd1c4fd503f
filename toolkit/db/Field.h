#pragma once

#include "toolkit/db/FieldType.h"

#include <QString>
#include <QVariant>

namespace toolkit {

class DataSet;

// One column of a dataset, read and written at the dataset's current record.
class Field {
public:
    Field(DataSet* dataSet, const FieldDef& def, bool persistent);

    DataSet* dataSet() const { return m_dataSet; }
    int index() const { return m_index; }
    QString fieldName() const { return m_def.name; }
    // The name that reaches the statement; the same as fieldName for plain fields.
    QString fullName() const { return m_def.name; }
    FieldType dataType() const { return m_def.type; }
    int size() const { return m_def.size; }
    bool required() const { return m_def.required; }
    bool isPersistent() const { return m_persistent; }
    QString displayLabel() const { return m_def.displayLabel; }
    void setDisplayLabel(const QString& label);
    // The label, or the field name when there is none.
    QString displayName() const { return m_def.displayLabel.isEmpty() ? m_def.name : m_def.displayLabel; }
    Qt::Alignment alignment() const;
    const FieldDef& def() const { return m_def; }

    // The current record's value.
    QVariant value() const;
    bool isNull() const;
    QString asString() const;
    double asFloat() const;
    qint64 asLargeInt() const;
    int asInteger() const;
    // What a grid shows for the current record.
    QString displayText() const;

    // Writes into the current record; the dataset must be in edit or insert state.
    void setValue(const QVariant& v);
    void setAsString(const QString& s);
    void setAsFloat(double v);
    void setAsInteger(qint64 v);
    void clear();

    // How a stored value of this field reads as text and shows in a grid (no cursor involved).
    QString textOf(const QVariant& v) const;
    QString displayTextOf(const QVariant& v) const;
    // A figure in the C locale with every digit the value holds ("-1234.5", exact decimals as
    // stored, their zeros that add nothing dropped); empty for null values and other fields.
    QString plainTextOf(const QVariant& v) const;
    // A value converted to this field's type; throws on text that does not convert.
    QVariant convert(const QVariant& v) const;

private:
    friend class DataSet;
    DataSet* m_dataSet;
    FieldDef m_def;
    int m_index = -1;
    bool m_persistent;
};

} // namespace toolkit
