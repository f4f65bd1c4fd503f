#pragma once

#include "toolkit/skin/SkinControl.h"

#include <QLineEdit>

namespace toolkit {

// A line edit painted with the skin's "edit" element; all of QLineEdit's behaviour stays.
// A read-only edit shows the element's read-only face.
class SkinEdit : public QLineEdit, public SkinControl {
    Q_OBJECT
    Q_PROPERTY(QString skinDataName READ skinDataName WRITE setSkinDataName)

public:
    explicit SkinEdit(QWidget* parent = nullptr);
    ~SkinEdit() override;

protected:
    SkinEdit(QWidget* parent, const QString& kind);

    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void skinChanged() override;

    // Room kept free of text at the right, inside the border.
    virtual int reservedRight() const { return 0; }
    void updateTextMargins();
};

} // namespace toolkit
