#pragma once

#include "toolkit/db/FieldType.h"

#include <QFontMetrics>
#include <QString>

namespace toolkit {

// Space between a cell's text and its edges, left and right.
constexpr int CellTextMargin = 2;

// Figures (numbers, dates, times) are never shown cut: a part of one reads as another figure.
bool isFigure(FieldType type);

// What a cell of the given inner width shows of text: all of it when it fits; else a figure
// becomes a row of '#' as wide as the cell, and a text is cut short with "…".
QString fitCellText(const QString& text, const QFontMetrics& metrics, int width, bool figure);

} // namespace toolkit
