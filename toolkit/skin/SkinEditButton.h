#pragma once

#include <QAbstractButton>

namespace toolkit {

class SkinControl;

// The small button inside a SkinButtonEdit's box. It never takes the focus, so clicking it leaves
// the focus in the edit.
class SkinEditButton : public QAbstractButton {
    Q_OBJECT

public:
    // skin: the control whose element it paints with (its parent edit).
    SkinEditButton(const SkinControl* skin, QWidget* parent);
    ~SkinEditButton() override;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const SkinControl* m_skin;
};

} // namespace toolkit
