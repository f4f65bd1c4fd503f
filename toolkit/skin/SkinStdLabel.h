#pragma once

#include "toolkit/skin/SkinControl.h"

#include <QLabel>

namespace toolkit {

// A label in the skin's "stdlabel" text colour, on a transparent background. With useSkinFont it
// also takes the element's font, when the skin names one.
class SkinStdLabel : public QLabel, public SkinControl {
    Q_OBJECT
    Q_PROPERTY(QString skinDataName READ skinDataName WRITE setSkinDataName)
    Q_PROPERTY(bool useSkinFont READ useSkinFont WRITE setUseSkinFont)

public:
    explicit SkinStdLabel(QWidget* parent = nullptr);
    explicit SkinStdLabel(const QString& text, QWidget* parent = nullptr);
    ~SkinStdLabel() override;

    bool useSkinFont() const { return m_useSkinFont; }
    void setUseSkinFont(bool on);

protected:
    void skinChanged() override;

private:
    bool m_useSkinFont = true;
};

} // namespace toolkit
