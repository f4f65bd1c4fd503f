#pragma once

#include "toolkit/skin/SkinEdit.h"

class QAbstractButton;

namespace toolkit {

class SkinEditButton;

// A SkinEdit with a small button inside the box at the right (skin element "buttonedit").
// The button emits buttonClicked() and never takes the focus. From the keyboard, F4 or Alt+Down
// in the box does the same. The text stays clear of the button.
class SkinButtonEdit : public SkinEdit {
    Q_OBJECT

public:
    explicit SkinButtonEdit(QWidget* parent = nullptr);
    ~SkinButtonEdit() override;

    // The inner button, for its tooltip and accessible name.
    QAbstractButton* button() const;

Q_SIGNALS:
    void buttonClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void skinChanged() override;
    int reservedRight() const override;

private:
    void placeButton();
    void emitButtonClicked();

    SkinEditButton* m_button;
};

} // namespace toolkit
