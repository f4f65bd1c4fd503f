#pragma once

#include "toolkit/db/DataSet.h"
#include "toolkit/db/DataSetProvider.h"
#include "toolkit/db/Params.h"

#include <QPointer>
#include <QStringList>

namespace toolkit {

// An in-memory dataset: either created from field definitions by code, or filled whole from a
// provider when opened.
class ClientDataSet : public DataSet {
    Q_OBJECT
public:
    explicit ClientDataSet(QObject* parent = nullptr);
    ~ClientDataSet() override;

    void setProvider(DataSetProvider* provider) { m_provider = provider; }
    DataSetProvider* provider() const { return m_provider; }
    void setCommandText(const QString& text) { m_commandText = text; }
    QString commandText() const { return m_commandText; }
    Params& params() { return m_params; }
    const Params& params() const { return m_params; }

    void addFieldDef(const QString& name, FieldType type, int size = 0, bool required = false);
    const std::vector<FieldDef>& fieldDefs() const { return m_fieldDefs; }
    void addIndexDef(const QString& name, const QString& fields);
    QStringList indexDefNames() const { return m_indexNames; }
    // Makes the empty table from the field definitions and opens it.
    void createDataSet();

    // What the rows take in memory (for benchmarks).
    std::size_t memoryUsed() const { return store().bytesUsed(); }

protected:
    void doOpen() override;

private:
    friend class DataSetProvider;
    class Sink;
    // Streams the rows of source's statement straight into the store.
    void fetchFrom(SqlDataSet& source);
    QPointer<DataSetProvider> m_provider;
    QString m_commandText;
    Params m_params;
    std::vector<FieldDef> m_fieldDefs;
    QStringList m_indexNames;
    QStringList m_indexFields;
    bool m_creating = false;
};

} // namespace toolkit
