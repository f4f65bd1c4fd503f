/*
 * Keeps a cursor and a one-record edit buffer over an in-memory row store, and serves the same
 * rows to Qt views as a flat table. A subclass fills the store when open() calls it, using
 * bindFields() to line up fields with result columns. Fields read and write through currentValue()
 * and setCurrentValue(), which pick the buffer or the store by state. Edits reach the store only
 * in post(), which each navigation method calls first, so a post that throws leaves the cursor
 * where it was.
 */
#include "toolkit/db/DataSet.h"

#include "toolkit/db/Error.h"

#include <QCoreApplication>

namespace toolkit {

DataSet::DataSet(QObject* parent) : QAbstractTableModel(parent) {}

DataSet::~DataSet() = default;

void DataSet::fail(const QString& message) const
{
    const QString n = objectName();
    throw Error(n.isEmpty() ? message : n + QStringLiteral(": ") + message);
}

void DataSet::checkActive() const
{
    if (!active())
        fail(tr("Cannot perform this operation on a closed dataset"));
}

// A failed open leaves the dataset closed with an empty store, drops fields made for the result
// and passes the exception on; the three signals are sent only on success.
void DataSet::open()
{
    if (active())
        return;
    beginResetModel();
    try {
        m_store.clear();
        doOpen();
    } catch (...) {
        m_store.clear();
        if (!hasPersistentFields())
            m_fields.clear();
        endResetModel();
        throw;
    }
    m_state = State::Browse;
    m_recNo = m_store.rowCount() > 0 ? 0 : -1;
    // With rows present the cursor starts on the first with only bof set; an empty result sets eof
    // too, so a loop on eof() makes no pass.
    m_eof = m_store.rowCount() == 0;
    m_bof = true;
    endResetModel();
    Q_EMIT activeChanged(true);
    Q_EMIT stateChanged();
    Q_EMIT currentChanged(m_recNo);
}

// Unposted edits are discarded, not posted. Pointers to fields that are not persistent dangle
// afterwards, since those fields are destroyed here.
void DataSet::close()
{
    if (!active())
        return;
    beginResetModel();
    doClose();
    m_store.clear();
    m_buffer.clear();
    if (!hasPersistentFields())
        m_fields.clear();
    m_state = State::Inactive;
    m_recNo = -1;
    m_eof = m_bof = true;
    endResetModel();
    Q_EMIT activeChanged(false);
    Q_EMIT stateChanged();
    Q_EMIT currentChanged(-1);
}

Field* DataSet::field(int i) const
{
    if (i < 0 || i >= fieldCount())
        fail(tr("Field index out of range"));
    return m_fields[std::size_t(i)].get();
}

Field* DataSet::findField(const QString& name) const
{
    for (const auto& f : m_fields)
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field* DataSet::fieldByName(const QString& name) const
{
    Field* f = findField(name);
    if (!f)
        fail(tr("Field '%1' not found").arg(name));
    return f;
}

Field* DataSet::addField(const FieldDef& def)
{
    if (active())
        fail(tr("Cannot perform this operation on an open dataset"));
    if (!hasPersistentFields())
        m_fields.clear();
    auto f = std::make_unique<Field>(this, def, true);
    f->m_index = fieldCount();
    m_fields.push_back(std::move(f));
    return m_fields.back().get();
}

// Looking at the first field is enough: addField() and bindFields() keep the list either all
// persistent or all automatic.
bool DataSet::hasPersistentFields() const
{
    return !m_fields.empty() && m_fields.front()->isPersistent();
}

// Entry i of the result is the column that field i reads. Persistent fields NAME, ID over columns
// ID, NAME give {1, 0}; without persistent fields the mapping is 0, 1, 2 and so on. The store is
// typed in field order, not column order. With duplicate column names the first match wins.
std::vector<int> DataSet::bindFields(const std::vector<FieldDef>& columns)
{
    std::vector<int> map;
    std::vector<FieldType> types;
    if (hasPersistentFields()) {
        for (const auto& f : m_fields) {
            int found = -1;
            for (std::size_t c = 0; c < columns.size(); ++c)
                if (columns[c].name.compare(f->fieldName(), Qt::CaseInsensitive) == 0) {
                    found = int(c);
                    break;
                }
            if (found < 0)
                fail(tr("Field '%1' not found").arg(f->fieldName()));
            map.push_back(found);
            types.push_back(f->dataType());
        }
    } else {
        m_fields.clear();
        for (std::size_t c = 0; c < columns.size(); ++c) {
            auto f = std::make_unique<Field>(this, columns[c], false);
            f->m_index = int(c);
            types.push_back(columns[c].type);
            m_fields.push_back(std::move(f));
            map.push_back(int(c));
        }
    }
    m_store.setTypes(std::move(types));
    return map;
}

int DataSet::recordCount() const
{
    return active() ? m_store.rowCount() : 0;
}

// The flags are updated even when the row stays the same, but currentChanged is sent only for a
// real move.
void DataSet::moveTo(int row, bool eof, bool bof)
{
    const bool moved = row != m_recNo;
    m_recNo = row;
    m_eof = eof;
    m_bof = bof;
    if (moved)
        Q_EMIT currentChanged(m_recNo);
}

void DataSet::setRecNo(int row)
{
    checkActive();
    if (isEditing())
        post();
    // Counted after post(), which adds a row when an insert was pending.
    const int n = m_store.rowCount();
    if (n == 0)
        return moveTo(-1, true, true);
    // With 3 rows, 7 becomes 2 and -4 becomes 0.
    row = qBound(0, row, n - 1);
    moveTo(row, false, false);
}

void DataSet::first()
{
    checkActive();
    if (isEditing())
        post();
    const int n = m_store.rowCount();
    moveTo(n ? 0 : -1, n == 0, true);
}

void DataSet::last()
{
    checkActive();
    if (isEditing())
        post();
    const int n = m_store.rowCount();
    moveTo(n ? n - 1 : -1, true, n == 0);
}

// On the last row the cursor stays and only the flags change: with 3 rows, next() from row 2 keeps
// row 2 and sets eof, which ends a loop on eof() after that row was handled.
void DataSet::next()
{
    checkActive();
    if (isEditing())
        post();
    const int n = m_store.rowCount();
    if (m_recNo + 1 < n)
        moveTo(m_recNo + 1, false, false);
    else
        moveTo(m_recNo, true, n == 0);
}

void DataSet::prior()
{
    checkActive();
    if (isEditing())
        post();
    const int n = m_store.rowCount();
    if (m_recNo > 0)
        moveTo(m_recNo - 1, false, false);
    else
        moveTo(m_recNo, n == 0, true);
}

void DataSet::edit()
{
    checkActive();
    if (isEditing())
        return;
    // There is no row to edit, so an empty dataset begins an insert instead.
    if (m_recNo < 0)
        return append();
    m_store.readRow(m_recNo, m_buffer);
    m_state = State::Edit;
    Q_EMIT stateChanged();
}

void DataSet::append()
{
    checkActive();
    if (isEditing())
        post();
    m_buffer.assign(std::size_t(fieldCount()), QVariant());
    m_state = State::Insert;
    Q_EMIT stateChanged();
    // The cursor has not moved; the signal makes listeners read the blank buffer.
    Q_EMIT currentChanged(m_recNo);
}

// A missing required value throws before anything changes, so the dataset stays in edit or insert
// mode with the buffer intact for correction or cancel().
void DataSet::post()
{
    checkActive();
    if (!isEditing())
        return;
    for (const auto& f : m_fields) {
        const QVariant& v = m_buffer[std::size_t(f->index())];
        if (f->required() && (!v.isValid() || v.isNull()))
            fail(tr("Field '%1' must have a value").arg(f->fieldName()));
    }
    if (m_state == State::Insert) {
        const int row = m_store.rowCount();
        beginInsertRows(QModelIndex(), row, row);
        m_store.appendRow(m_buffer.data());
        endInsertRows();
        m_recNo = row;
        m_eof = m_bof = false;
    } else {
        m_store.setRow(m_recNo, m_buffer.data());
        // The state is still Edit here, so a view that repaints at once gets this row from the
        // buffer, which must therefore be cleared only afterwards.
        Q_EMIT dataChanged(index(m_recNo, 0), index(m_recNo, columnCount() - 1));
    }
    m_buffer.clear();
    m_state = State::Browse;
    Q_EMIT stateChanged();
    Q_EMIT currentChanged(m_recNo);
}

// append() does not move the cursor, so dropping the buffer is enough to bring the former row
// back.
void DataSet::cancel()
{
    if (!isEditing())
        return;
    m_buffer.clear();
    m_state = State::Browse;
    Q_EMIT stateChanged();
    Q_EMIT currentChanged(m_recNo);
}

QVariant DataSet::currentValue(int fieldIndex) const
{
    checkActive();
    // A painted row other than the cursor's (the record being inserted is not shown in any row).
    if (m_activeRecord >= 0 && (m_activeRecord != m_recNo || m_state == State::Insert))
        return valueAt(m_activeRecord, fieldIndex);
    if (isEditing())
        return m_buffer.at(std::size_t(fieldIndex));
    if (m_recNo < 0)
        return QVariant();
    return m_store.value(m_recNo, fieldIndex);
}

void DataSet::setCurrentValue(int fieldIndex, const QVariant& v)
{
    checkActive();
    if (!isEditing())
        fail(tr("Dataset not in edit or insert mode"));
    // There is one buffer, for the current record, so a draw event running for another row must
    // not write to it.
    if (m_activeRecord >= 0 && (m_activeRecord != m_recNo || m_state == State::Insert))
        fail(tr("Cannot modify a record other than the current one"));
    m_buffer.at(std::size_t(fieldIndex)) = v;
    Q_EMIT currentChanged(m_recNo);
}

// A closed dataset or a cell out of range gives an invalid QVariant, not an error. A pending
// insert has no row number and cannot be read here.
QVariant DataSet::valueAt(int row, int fieldIndex) const
{
    if (!active() || row < 0 || row >= m_store.rowCount() || fieldIndex < 0 || fieldIndex >= fieldCount())
        return QVariant();
    if (m_state == State::Edit && row == m_recNo)
        return m_buffer.at(std::size_t(fieldIndex));
    return m_store.value(row, fieldIndex);
}

void DataSet::fieldLabelChanged(Field* f)
{
    // A closed dataset has no columns: its design fields are shown again when it opens.
    if (f->index() < columnCount())
        Q_EMIT headerDataChanged(Qt::Horizontal, f->index(), f->index());
}

int DataSet::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : recordCount();
}

int DataSet::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : (active() ? fieldCount() : 0);
}

QVariant DataSet::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= fieldCount())
        return QVariant();
    const Field* f = m_fields[std::size_t(index.column())].get();
    switch (role) {
    case Qt::DisplayRole:
        return f->displayTextOf(valueAt(index.row(), index.column()));
    case Qt::EditRole:
        return valueAt(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return int(f->alignment());
    default:
        return QVariant();
    }
}

QVariant DataSet::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < fieldCount()) {
        if (role == Qt::DisplayRole)
            return m_fields[std::size_t(section)]->displayName();
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DataSet::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Without the editable flag, item views open no editor of their own; values change through
    // edit() and post().
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace toolkit
