#pragma once

#include "toolkit/skin/SkinControl.h"

#include <QFrame>

namespace toolkit {

// A panel painted with the skin's "panel" element. With an empty element name it is a plain
// panel in the window colour.
class SkinPanel : public QFrame, public SkinControl {
    Q_OBJECT
    Q_PROPERTY(QString skinDataName READ skinDataName WRITE setSkinDataName)
    Q_PROPERTY(Bevel bevel READ bevel WRITE setBevel)

public:
    enum class Bevel { None, Raised, Lowered };
    Q_ENUM(Bevel)

    explicit SkinPanel(QWidget* parent = nullptr);
    ~SkinPanel() override;

    Bevel bevel() const { return m_bevel; }
    // A bevel takes two pixels on each side from the contents.
    void setBevel(Bevel bevel);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Bevel m_bevel = Bevel::None;
};

} // namespace toolkit
