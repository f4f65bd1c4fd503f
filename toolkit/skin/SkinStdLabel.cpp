/*
 * Shows a label in its skin element's colours by copying them into the palette, from which QLabel
 * paints the text.
 */
#include "toolkit/skin/SkinStdLabel.h"

namespace toolkit {

SkinStdLabel::SkinStdLabel(QWidget* parent)
    : SkinStdLabel(QString(), parent)
{
}

SkinStdLabel::SkinStdLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent), SkinControl(this, QStringLiteral("stdlabel"))
{
    // Inside a constructor the call reaches this class's own skinChanged(), so a new label is
    // coloured at once.
    skinChanged();
}

SkinStdLabel::~SkinStdLabel() = default;

void SkinStdLabel::setUseSkinFont(bool on)
{
    if (m_useSkinFont == on)
        return;
    m_useSkinFont = on;
    skinChanged();
}

void SkinStdLabel::skinChanged()
{
    const SkinElement e = skinElement();
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, e.text);
    pal.setColor(QPalette::Disabled, QPalette::WindowText, e.disabledText);
    setPalette(pal);
    if (m_useSkinFont && e.hasFont())
        setFont(e.font());
    update();
}

} // namespace toolkit
