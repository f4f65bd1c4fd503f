#pragma once

#include "toolkit/skin/SkinElement.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace toolkit {

class SkinData;

// What every skinned control shares: the skin it is bound to and the element it paints with.
// Without skin data, or with an empty element name, the control paints its built-in look.
// Each control class declares the skinDataName property itself (moc cannot see through a mixin).
class SkinControl {
public:
    SkinControl(const SkinControl&) = delete;
    SkinControl& operator=(const SkinControl&) = delete;

    SkinData* skinData() const;
    void setSkinData(SkinData* data);
    QString skinDataName() const { return m_name; }
    void setSkinDataName(const QString& name);

    // The element the control paints with now.
    SkinElement skinElement() const;
    // Hover feedback on (the default without skin data).
    bool skinEffects() const;

protected:
    // kind: the element name the control starts with, and whose built-in look it falls back to.
    SkinControl(QWidget* self, const QString& kind);
    virtual ~SkinControl();

    // After the skin data, its content or the element name changed. The default repaints.
    virtual void skinChanged();

private:
    QWidget* m_self;
    QString m_kind;
    QString m_name;
    QPointer<SkinData> m_data;
    QMetaObject::Connection m_changed;
    QMetaObject::Connection m_destroyed;
};

} // namespace toolkit
