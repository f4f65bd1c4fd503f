#pragma once

#include <QString>

namespace toolkit {

// Numbers as the user reads and types them: the user's locale (its digits, decimal point and
// signs), general format, no grouping. 15 significant digits, trailing zeros dropped; exponent form
// ("1E15", "1.5E-7") for values of 10^15 and more or below 0.00001.
// strToFloat reads back exactly what floatToStr writes, in every locale.
QString floatToStr(double value);
// The same figure in the C locale ("-1234.5", "1E15"): what files and other programs read in any locale.
QString floatToPlainStr(double value);
// Reads what floatToStr writes, and what the user's locale reads (grouping allowed).
// Returns false in *ok (and 0) for empty text or text that is not a number.
double strToFloat(const QString& text, bool* ok = nullptr);
double strToFloatDef(const QString& text, double fallback);

// Exact decimal text ("-1234.50", C locale) shown in the user's locale, trailing zeros dropped.
QString decimalToDisplay(const QString& exact);

} // namespace toolkit
