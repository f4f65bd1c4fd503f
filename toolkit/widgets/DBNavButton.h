#pragma once

#include "toolkit/db/DataSet.h"
#include "toolkit/db/DataSource.h"

#include <QPointer>
#include <QToolButton>

#include <vector>

namespace toolkit {


// A flat button, glyph above caption, that moves the cursor of its data source's dataset. It is
// enabled only when its move can go somewhere: first and prior not at the first record, next and
// last not at the last, neither while the record is being edited nor on an empty or closed dataset.
class DBNavButton : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(NavAction navAction READ navAction WRITE setNavAction)

public:
    enum NavAction { First, Prior, Next, Last };
    Q_ENUM(NavAction)

    explicit DBNavButton(QWidget* parent = nullptr);

    NavAction navAction() const { return m_action; }
    // Also gives the button the action's glyph.
    void setNavAction(NavAction action);
    void setDataSource(DataSource* source);
    DataSource* dataSource() const;

    // Whether the action can move the cursor of this dataset now.
    static bool canMove(const DataSet* dataSet, NavAction action);
    // The glyph of an action, drawn for the given logical size.
    static QIcon glyph(NavAction action, int size = 16);

private:
    void bindDataSet(DataSet* dataSet);
    void updateEnabled();
    void perform();

    NavAction m_action = First;
    DataSourceLink m_source;
    QPointer<DataSet> m_dataSet;
    ConnectionList m_dataSetConnections;
};

} // namespace toolkit
