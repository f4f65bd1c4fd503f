#pragma once

#include "toolkit/db/Field.h"
#include "toolkit/db/RecordStore.h"

#include <QAbstractTableModel>

#include <memory>
#include <vector>

namespace toolkit {

// The base of every dataset: fields, a cursor over the rows and edit/post, and at the same time
// a table model, so that Qt views show the rows directly (one column per field).
class DataSet : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    explicit DataSet(QObject* parent = nullptr);
    ~DataSet() override;

    void open();
    void close();
    bool active() const { return m_state != State::Inactive; }
    void setActive(bool on) { on ? open() : close(); }
    State state() const { return m_state; }

    // Fields
    int fieldCount() const { return int(m_fields.size()); }
    Field* field(int i) const;
    Field* findField(const QString& name) const;
    Field* fieldByName(const QString& name) const; // throws when there is no such field
    // A design field: kept across open and close; when any exist, only they are created on open.
    Field* addField(const FieldDef& def);
    bool hasPersistentFields() const;

    // Cursor
    int recordCount() const;
    bool isEmpty() const { return recordCount() == 0; }
    int recNo() const { return m_recNo; } // 0-based; -1 when there is no row
    void setRecNo(int row);
    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }

    // Editing
    void edit();
    void append();
    void post();
    void cancel();
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }

    // A cell without moving the cursor.
    QVariant valueAt(int row, int fieldIndex) const;
    // The record the fields read: the cursor's, or another one while a view paints it and runs
    // its draw events (-1 gives the cursor's back). Fields are written only at the cursor.
    int activeRecord() const { return m_activeRecord >= 0 ? m_activeRecord : m_recNo; }
    void setActiveRecord(int row) { m_activeRecord = row; }

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QString name() const { return objectName(); }

Q_SIGNALS:
    void stateChanged();
    // The cursor moved, or the current row's values changed.
    void currentChanged(int row);
    void activeChanged(bool active);

protected:
    // Fills the store: called by open() with the dataset still inactive.
    virtual void doOpen() = 0;
    virtual void doClose() {}

    // Subclasses set up the fields for a result with these columns; returns, per field, the column
    // it is read from (-1 for none). Persistent fields are matched by name.
    std::vector<int> bindFields(const std::vector<FieldDef>& columns);
    RecordStore& store() { return m_store; }
    const RecordStore& store() const { return m_store; }
    [[noreturn]] void fail(const QString& message) const;
    void checkActive() const;

private:
    friend class Field;
    QVariant currentValue(int fieldIndex) const;
    void setCurrentValue(int fieldIndex, const QVariant& v);
    void fieldLabelChanged(Field* f);
    void moveTo(int row, bool eof, bool bof);

    std::vector<std::unique_ptr<Field>> m_fields;
    RecordStore m_store;
    std::vector<QVariant> m_buffer; // the record being edited or inserted
    State m_state = State::Inactive;
    int m_recNo = -1;
    int m_activeRecord = -1; // -1: the cursor's
    bool m_eof = true;
    bool m_bof = true;
};

} // namespace toolkit
