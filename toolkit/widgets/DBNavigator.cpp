/*
 * Lays four navigation buttons side by side without gaps and passes one data source on to all of
 * them. The row moves no cursor itself; it only remembers the source, so that dataSource() can
 * answer.
 */
#include "toolkit/widgets/DBNavigator.h"

#include "toolkit/db/DataSource.h"

#include <QHBoxLayout>

namespace toolkit {

DBNavigator::DBNavigator(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Keep this in the order of the NavAction enum, since button() uses the action's value as its
    // index: Next is 2, so it must be made third.
    const DBNavButton::NavAction actions[] = {DBNavButton::First, DBNavButton::Prior, DBNavButton::Next,
                                              DBNavButton::Last};
    const char16_t* const hints[] = {u"首筆記錄", u"前筆記錄", u"次筆記錄", u"末筆記錄"};
    for (int i = 0; i < 4; ++i) {
        auto* b = new DBNavButton(this);
        b->setNavAction(actions[i]);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setCursor(Qt::ArrowCursor);
        b->setToolTip(QString::fromUtf16(hints[i]));
        // Glyphs only: the hint is what the button is called.
        b->setAccessibleName(b->toolTip());
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(b);
        m_buttons[i] = b;
    }
}

void DBNavigator::setDataSource(DataSource* source)
{
    // The guarded pointer turns null when the source is destroyed.
    m_dataSource = source;
    for (DBNavButton* b : m_buttons)
        b->setDataSource(source);
}

DataSource* DBNavigator::dataSource() const
{
    return m_dataSource;
}

DBNavButton* DBNavigator::button(DBNavButton::NavAction action) const
{
    return m_buttons[int(action)];
}

} // namespace toolkit
