#pragma once

#include "toolkit/widgets/DBNavButton.h"

#include <QPointer>
#include <QWidget>

namespace toolkit {


// A row of glyph-only navigation buttons (first, prior, next, last) on one data source.
class DBNavigator : public QWidget {
    Q_OBJECT
public:
    explicit DBNavigator(QWidget* parent = nullptr);

    void setDataSource(DataSource* source);
    DataSource* dataSource() const;
    // The button of an action.
    DBNavButton* button(DBNavButton::NavAction action) const;

private:
    QPointer<DataSource> m_dataSource;
    DBNavButton* m_buttons[4];
};

} // namespace toolkit
