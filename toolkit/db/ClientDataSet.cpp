/*
 * Fills an in-memory dataset in one of two ways, chosen in doOpen. createDataSet raises m_creating
 * and calls open, and doOpen then only binds the columns; otherwise the provider is asked for the
 * data. fetchFrom streams a statement's rows through Sink into the store. Sink needs columns
 * before row, because it sets up the mapping that row uses.
 */
#include "toolkit/db/ClientDataSet.h"

#include "toolkit/db/DataSetProvider.h"
#include "toolkit/db/SqlDataSet.h"

#include <QSqlQuery>

namespace toolkit {

// Streams a result straight into the store: no intermediate copy of the rows.
class ClientDataSet::Sink : public RowSink {
public:
    explicit Sink(ClientDataSet& ds) : m_ds(ds) {}
    void columns(const std::vector<FieldDef>& columns) override
    {
        m_map = m_ds.bindFields(columns); // also empties the store: a retried run starts again
        m_values.assign(m_map.size(), QVariant());
    }
    void row(const QSqlQuery& q) override
    {
        // m_map[i] is the query column that feeds field i, so the two orders may differ.
        for (std::size_t i = 0; i < m_map.size(); ++i)
            m_values[i] = q.value(m_map[i]);
        m_ds.store().appendRow(m_values.data());
    }

private:
    ClientDataSet& m_ds;
    std::vector<int> m_map;
    std::vector<QVariant> m_values;
};

ClientDataSet::ClientDataSet(QObject* parent) : DataSet(parent) {}

ClientDataSet::~ClientDataSet() = default;

void ClientDataSet::addFieldDef(const QString& name, FieldType type, int size, bool required)
{
    FieldDef d;
    d.name = name;
    d.type = type;
    d.size = size;
    d.required = required;
    m_fieldDefs.push_back(d);
}

void ClientDataSet::addIndexDef(const QString& name, const QString& fields)
{
    m_indexNames << name;
    m_indexFields << fields;
}

void ClientDataSet::createDataSet()
{
    if (m_fieldDefs.empty() && !hasPersistentFields())
        fail(tr("Field definitions are missing"));
    m_creating = true;
    try {
        open();
    } catch (...) {
        // Left set, the flag would make a later open create an empty table instead of asking the
        // provider.
        m_creating = false;
        throw;
    }
    m_creating = false;
}

void ClientDataSet::doOpen()
{
    if (m_creating) {
        // Persistent fields win over definitions added with addFieldDef.
        if (hasPersistentFields()) {
            std::vector<FieldDef> defs;
            defs.reserve(std::size_t(fieldCount()));
            for (int i = 0; i < fieldCount(); ++i)
                defs.push_back(field(i)->def());
            bindFields(defs);
        } else {
            bindFields(m_fieldDefs);
        }
        return;
    }
    // A provider destroyed in the meantime ends here too, as the QPointer is null by then.
    if (!m_provider)
        fail(tr("Missing data provider or data packet"));
    m_provider->provide(*this);
}

void ClientDataSet::fetchFrom(SqlDataSet& source)
{
    Sink sink(*this);
    source.fetch(sink);
}

} // namespace toolkit
