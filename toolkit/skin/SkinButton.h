#pragma once

#include "toolkit/skin/SkinControl.h"

#include <QPushButton>

namespace toolkit {

// A push button painted with the skin's "button" element, with hover, pressed and focus states.
// It is never a dialog's default button: Enter elsewhere in the dialog does not click it, while
// Enter or Space on the focused button does.
class SkinButton : public QPushButton, public SkinControl {
    Q_OBJECT
    Q_PROPERTY(QString skinDataName READ skinDataName WRITE setSkinDataName)
    Q_PROPERTY(bool useSkinFont READ useSkinFont WRITE setUseSkinFont)

public:
    explicit SkinButton(QWidget* parent = nullptr);
    explicit SkinButton(const QString& text, QWidget* parent = nullptr);
    ~SkinButton() override;

    bool useSkinFont() const { return m_useSkinFont; }
    void setUseSkinFont(bool on);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void skinChanged() override;

private:
    void keepNonDefault();

    bool m_useSkinFont = true;
};

} // namespace toolkit
