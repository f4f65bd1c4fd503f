#pragma once

#include <QAbstractButton>

namespace toolkit {

class SkinForm;

// One button of a skinned caption bar. It never takes the focus.
class SkinCaptionButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Glyph { SystemMenu, RollUp, RollDown, Minimize, Maximize, Restore, Close };

    SkinCaptionButton(const SkinForm* skinForm, Glyph glyph, QWidget* parent);
    ~SkinCaptionButton() override;

    Glyph glyph() const { return m_glyph; }
    void setGlyph(Glyph glyph);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintGlyph(QPainter& p, const QRect& box, const QColor& color) const;

    const SkinForm* m_skinForm;
    Glyph m_glyph;
};

} // namespace toolkit
