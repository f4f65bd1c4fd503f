/*
 * Decides what a cell shows when its text is too wide, telling figures from plain text.
 */
#include "toolkit/widgets/CellText.h"

namespace toolkit {

bool isFigure(FieldType type)
{
    switch (type) {
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        return true;
    default:
        return isNumeric(type);
    }
}

QString fitCellText(const QString& text, const QFontMetrics& metrics, int width, bool figure)
{
    if (text.isEmpty() || metrics.horizontalAdvance(text) <= width)
        return text;
    if (figure) {
        // A width of 30 with a '#' of 7 gives four signs; even the narrowest cell gets one.
        const int sign = qMax(1, metrics.horizontalAdvance(QLatin1Char('#')));
        return QString(qMax(1, width / sign), QLatin1Char('#'));
    }
    return metrics.elidedText(text, Qt::ElideRight, qMax(0, width));
}

} // namespace toolkit
