#include "toolkit/skin/DesignFont.h"

#include <QtMath>

namespace toolkit {

QFont designFont(const QStringList& families, int height, bool bold)
{
    QFont font;
    if (!families.isEmpty())
        font.setFamilies(families);
    // A cell is about 15 % taller than the character for the Latin faces the forms use.
    if (height > 0)
        font.setPixelSize(qMax(1, qRound(height * 0.85)));
    else if (height < 0)
        font.setPixelSize(-height);
    font.setBold(bold);
    return font;
}

} // namespace toolkit
