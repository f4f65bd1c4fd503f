#pragma once

#include <QString>

namespace toolkit {

// Numbers as the user reads and types them: the user's locale, general format, no grouping.
// floatToStr and strToFloat use the same rules, so a value turned into text reads back the same.
QString floatToStr(double value);
// Reads the user's locale (grouping allowed).
// Returns false in *ok (and 0) for empty text or text that is not a number.
double strToFloat(const QString& text, bool* ok = nullptr);
double strToFloatDef(const QString& text, double fallback);

// Exact decimal text ("-1234.50", C locale) shown in the user's locale, trailing zeros dropped.
QString decimalToDisplay(const QString& exact);

} // namespace toolkit
