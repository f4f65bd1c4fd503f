/*
 * Binds a control to a skin and picks the element it paints with. A new skin, changed content, the
 * skin's destruction or a new element name all end in the virtual skinChanged(), and skinElement()
 * looks the element up afresh on each call.
 */
#include "toolkit/skin/SkinControl.h"

#include "toolkit/skin/SkinData.h"

#include <QWidget>

namespace toolkit {

SkinControl::SkinControl(QWidget* self, const QString& kind)
    : m_self(self), m_kind(kind), m_name(kind)
{
}

SkinControl::~SkinControl()
{
    // The mixin is destroyed before its widget base, so the connections are cut by hand: their
    // lambdas would otherwise call into a dead object.
    QObject::disconnect(m_changed);
    QObject::disconnect(m_destroyed);
}

SkinData* SkinControl::skinData() const
{
    return m_data;
}

void SkinControl::setSkinData(SkinData* data)
{
    if (m_data == data)
        return;
    QObject::disconnect(m_changed);
    QObject::disconnect(m_destroyed);
    m_data = data;
    if (data) {
        // The widget is the context: the connections end with it.
        m_changed = QObject::connect(data, &SkinData::changed, m_self, [this] { skinChanged(); });
        // m_data already reads null when destroyed is emitted, so the control falls back to its
        // built-in look.
        m_destroyed = QObject::connect(data, &QObject::destroyed, m_self, [this] { skinChanged(); });
    }
    skinChanged();
}

void SkinControl::setSkinDataName(const QString& name)
{
    if (m_name == name)
        return;
    m_name = name;
    skinChanged();
}

SkinElement SkinControl::skinElement() const
{
    if (m_data && !m_name.isEmpty() && m_data->hasElement(m_name))
        return m_data->element(m_name);
    return SkinElement::builtIn(m_kind);
}

bool SkinControl::skinEffects() const
{
    return !m_data || m_data->skinEffects();
}

void SkinControl::skinChanged()
{
    m_self->update();
}

} // namespace toolkit
