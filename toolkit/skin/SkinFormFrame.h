#pragma once

#include <QWidget>

namespace toolkit {

class SkinForm;

// The border of a SkinForm: a widget under all the form's children that paints the frame around
// the client area and lets the mouse through.
class SkinFormFrame : public QWidget {
    Q_OBJECT

public:
    SkinFormFrame(const SkinForm* skinForm, QWidget* form);
    ~SkinFormFrame() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const SkinForm* m_skinForm;
};

} // namespace toolkit
