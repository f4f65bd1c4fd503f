/*
 * Turns a packed TColor into a QColor, either by unpacking its three channel bytes or by asking
 * the application palette as it stands at that moment, so system colours follow a palette change
 * only when converted again.
 */
#include "toolkit/app/Color.h"

#include <QApplication>
#include <QPalette>

namespace toolkit {

namespace {
QColor systemColor(unsigned index)
{
    const QPalette pal = QApplication::palette();
    switch (index) {
    case 0x05: return pal.color(QPalette::Active, QPalette::Base);
    case 0x08: return pal.color(QPalette::Active, QPalette::Text);
    case 0x0D: return pal.color(QPalette::Active, QPalette::Highlight);
    case 0x0E: return pal.color(QPalette::Active, QPalette::HighlightedText);
    case 0x0F: return pal.color(QPalette::Active, QPalette::Button);
    case 0x10: return pal.color(QPalette::Active, QPalette::Dark);
    case 0x12: return pal.color(QPalette::Active, QPalette::ButtonText);
    case 0x14: return pal.color(QPalette::Active, QPalette::Light);
    // An index without a case above falls back to the window background.
    default: return pal.color(QPalette::Active, QPalette::Window);
    }
}
} // namespace

QColor toQColor(TColor c)
{
    if ((c >> 24) == 0xFF)
        return systemColor(c & 0xFFu);
    // Red comes from the low byte, so 0x0080FFFF gives QColor(255, 255, 128).
    return QColor(int(c & 0xFFu), int((c >> 8) & 0xFFu), int((c >> 16) & 0xFFu));
}

} // namespace toolkit
